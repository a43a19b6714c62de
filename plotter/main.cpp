// Kibplot, the plotting program: one device's frames on a calibrated 24-hour chart.
#include "platform/screen/program_folder.h"
#include "platform/shell/shell.h"
#include "platform/win32/win32.h"
#include "platform/window/glut/glut_window.h"
#include "plotter/menu.h"
#include "plotter/plotter.h"

namespace {

// The menu functions reach the real window through this.
class WindowMenuBar : public win32::MenuBarHost {
public:
    explicit WindowMenuBar(window::Host& window) : window_(window) {}
    std::string window_caption() override { return window_.window_title(); }
    void show_menu_bar(const std::vector<std::string>& item_names) override {
        window_.set_menu_bar(item_names);
    }
    bool item_highlighted(int position) override { return window_.menu_item_highlighted(position); }

private:
    window::Host& window_;
};

}  // namespace

int main() {
    // Kibplot takes no arguments: whatever it is given is ignored, never taken as an option.
    screen::enter_program_folder();
    window::Host& window = window::glut::host();
    WindowMenuBar menu_bar(window);
    win32::set_menu_bar_host(&menu_bar);
    window.set_command_runner(shell::run_shell_command);
    return window.run_windowed({}, [](screen::Runtime& runtime) {
        runtime.run_routine([&] {
            plotter::Menu menu(runtime);
            plotter::Plotter plotter(runtime, menu.hooks());
            plotter.run_plotter();
        });
    });
}
