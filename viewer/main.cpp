// Kibraw, the raw-value viewer: the raw counts of one device or of all on a 24-hour chart.
#include <string>
#include <vector>

#include "platform/screen/program_folder.h"
#include "platform/window/glut/glut_window.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    // Every argument is part of the FrameLog's path; none is read as an option.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    screen::enter_program_folder();
    return window::glut::host().run_windowed(std::move(arguments), [](screen::Runtime& runtime) {
        runtime.run_routine([&] {
            viewer::Viewer viewer(runtime);
            viewer.run_viewer();
        });
    });
}
