// Kibplot, the plotting program: one device's frames on a calibrated 24-hour chart.
#include <new>

#include "platform/screen/program_folder.h"
#include "platform/window/window.h"
#include "plotter/plotter.h"
#include "plotter/menu.h"

int main() {
    // Kibplot takes no arguments: whatever it is given is ignored, never taken as an option.
    screen::enter_program_folder();
    return window::run_windowed({}, [](screen::Runtime& runtime) {
        try {
            plotter::Menu menu(runtime);
            plotter::Plotter plotter(runtime, menu.hooks());
            plotter.run_plotter();
        } catch (const std::bad_alloc&) {
            runtime.critical_error("Critical Error #7", "Out of memory");
        }
    });
}
