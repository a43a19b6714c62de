// One headless reload of a FrameLog, for measuring memory and instruction counts from outside:
//   replay_once kibplot|kibraw FOLDER LOG [RELOADS]
// FOLDER holds Kibplot.set or Kibraw.set; LOG is the FrameLog, relative to FOLDER. Prints the
// peak resident size in kilobytes.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/screen/headless.h"
#include "plotter/plotter.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "kibplot") != 0 && std::strcmp(argv[1], "kibraw") != 0)) {
        std::fprintf(stderr, "usage: %s kibplot|kibraw FOLDER LOG [RELOADS]\n", argv[0]);
        return 2;
    }
    if (chdir(argv[2]) != 0) return 2;
    const int reloads = argc > 4 ? std::atoi(argv[4]) : 1;
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend, {argv[3]});
    if (std::strcmp(argv[1], "kibplot") == 0) {
        plotter::Plotter plotter(runtime);
        plotter.start_up();
        for (int i = 0; i < reloads; ++i) plotter.reload(), runtime.files.close_file(1);
    } else {
        viewer::Viewer viewer(runtime);
        viewer.start_up();
        for (int i = 0; i < reloads; ++i) viewer.reload(), runtime.files.close_file(1);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return backend.messages.empty() ? 0 : 1;
}
