// Arbitrary bytes as FrameLog lines through Kibplot's and Kibraw's whole per-line pipeline.
#include "plotter/plotter.h"
#include "tests/fuzz/fuzz_support.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the device selection and the ring radius.
    std::string selection = size > 0 && (data[0] & 1) ? "ALL" : std::to_string(size > 0 ? data[0] >> 4 : 0);
    int radius = size > 0 ? (data[0] >> 1) % 8 - 2 : 2;
    std::string bytes(reinterpret_cast<const char*>(data), size);

    screen::HeadlessBackend backend;
    backend.message_limit = 1000;
    screen::Runtime runtime(backend);
    runtime.surface.set_screen_mode();
    try {
        plotter::Plotter plot(runtime);
        plot.setup.device_select = selection;
        plot.setup.dot_radius = radius;
        for (int n = 0; n < 6; ++n) plot.setup.channels[n].channel_scale = 1 + n * 0.25;
        viewer::Viewer view(runtime);
        view.setup.device_select = selection;
        view.setup.dot_radius = radius * 0.75f;
        for (int n = 0; n < 6; ++n) view.setup.channels[n].lsb_trace = n % 2;
        plot.select_devices();
        view.select_devices();
        // Lines are split at LF only, so CR and every other byte reach the pipeline.
        size_t start = 0;
        while (start <= bytes.size()) {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            std::string line = bytes.substr(start, end - start);
            plot.frame_line = line;
            plot.frame.frame_complete = 0;
            plot.process_line();
            fuzzing::check(plot.frame_line.size() == line.size(), "unshifting keeps the length");
            view.frame_line = line;
            view.frame.frame_complete = 0;
            view.process_line();
            fuzzing::check_cursor(runtime.surface);
            start = end + 1;
        }
    } catch (const screen::ProgramEnded&) {
        // Only the message limit ends a run; every message was answered Yes.
    }
    fuzzing::check_surface(runtime.surface);
    return 0;
}
