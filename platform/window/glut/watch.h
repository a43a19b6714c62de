// What freeglut does not tell, read from X directly on a second connection to the same display
// (X lets several clients select events on one window): Pause and Break, which freeglut drops
// because it has no name for them, and a window of the program destroyed by another client,
// which freeglut takes no notice of.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace window {

struct WatchActions {
    // From the watch's thread, on the window's thread's behalf.
    std::function<void()> pause;
    std::function<void()> brk;  // Break, or Ctrl held with Pause
    // A watched window was destroyed. (A window already gone when it is to be watched is
    // reported by the server as an error, which the process's error handler passes on.)
    std::function<void(Display* watch_connection, unsigned long x_window)> gone;
};

// Starts the watch on its own thread; false when the display cannot be opened a second time,
// and then nothing is watched. Call XInitThreads before any other X call of the process.
bool start_watch(WatchActions actions);
// Watches a window (an X window id): the program's window, and a message's while it is shown.
// Returns once the server has handled the request, so that a window found gone has been
// reported to the error handler by then.
void watch_window(unsigned long x_window);
// Whether an X error came from the watch's connection, whose errors end nothing: all the watch
// asks of the server is to be told of a window's keys and its end.
bool is_watch_connection(const Display* display);

}  // namespace window
