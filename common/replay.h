// The replay of the whole FrameLog that both programs run at every reload.
#pragma once

#include <string>

#include "common/frame_line.h"
#include "platform/screen/runtime.h"

namespace common {

// The numbers of the steps of one program's replay that can fail; the reset before each read
// cannot, and has none here.
struct ReplaySteps {
    int open;
    int end_test;
    int read;
};

// Opens `path` on file number 1 and hands every line, in file order, to `per_line` after
// `reset`. The file stays open; the end of the pass closes it.
//
// After a failed open or a failed read answered Yes the replay ends there: without an open,
// readable file every later end test and read would fail again, one message each. A read that
// found no byte left (the writer cut the file short) leaves an empty line, which is handled
// like any other.
template <typename Reset, typename PerLine>
void replay_frame_log(screen::Runtime& runtime, const ReplaySteps& steps, const std::string& path,
                      std::string& frame_line, Reset&& reset, PerLine&& per_line) {
    if (runtime.step(steps.open, [&] { runtime.files.open_file(path, 1); }) != 0) return;
    for (;;) {
        bool at_end = false;
        if (runtime.step(steps.end_test, [&] { at_end = runtime.files.end_of_file(1); }) != 0)
            return;
        if (at_end) return;
        reset();
        int failed = runtime.step(steps.read, [&] { runtime.files.line_input_from_file(1, frame_line); });
        if (failed != 0 && failed != screen::INPUT_PAST_END_OF_FILE) return;
        per_line();
    }
}

}  // namespace common
