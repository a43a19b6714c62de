// Kibplot, the plotting program: one device's frames on a calibrated 24-hour chart.
#include "platform/screen/program_folder.h"
#include "platform/shell/shell.h"
#include "platform/win32/win32.h"
#include "platform/window/window.h"
#include "plotter/menu.h"
#include "plotter/plotter.h"

namespace {

// The menu functions reach the real window through this.
class WindowMenuBar : public win32::MenuBarHost {
public:
    std::string window_caption() override { return window::window_title(); }
    void show_menu_bar(const std::vector<std::string>& item_names) override {
        window::set_menu_bar(item_names);
    }
    bool item_highlighted(int position) override { return window::menu_item_highlighted(position); }
};

}  // namespace

int main() {
    // Kibplot takes no arguments: whatever it is given is ignored, never taken as an option.
    screen::enter_program_folder();
    WindowMenuBar menu_bar;
    win32::set_menu_bar_host(&menu_bar);
    window::set_command_runner(shell::run_shell_command);
    return window::run_windowed({}, [](screen::Runtime& runtime) {
        runtime.run_routine([&] {
            plotter::Menu menu(runtime);
            plotter::Plotter plotter(runtime, menu.hooks());
            plotter.run_plotter();
        });
    });
}
