// Pause and Break, which freeglut drops because it has no name for them, read from X directly:
// a second connection to the same display selects key presses on the program's windows (X
// lets several clients select them on one window) and reports the two keys, nothing else.
#pragma once

#include <functional>

namespace window {

struct PauseKeyActions {
    std::function<void()> pause;   // on the window's thread's behalf: from the watch's thread
    std::function<void()> brk;     // Break, or Ctrl held with Pause
};

// Starts the watch on its own thread; false when the display cannot be opened a second time,
// and then the two keys do nothing. Call XInitThreads before any other X call of the process.
bool start_pause_keys(PauseKeyActions actions);
// Adds a window (an X window id) whose key presses are watched: the program's window, and a
// message's while it is shown.
void watch_pause_keys(unsigned long x_window);

}  // namespace window
