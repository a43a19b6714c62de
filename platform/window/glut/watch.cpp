// The watch of Pause, Break and destroyed windows on a connection of its own.
#include "platform/window/glut/watch.h"

#include <X11/keysym.h>

#include <thread>

namespace window {

namespace {

Display* watch_display = nullptr;
// Set once, before the watch's thread starts and before any window is watched.
WatchActions watch_actions;

// A key that ends the program: Break itself, or Pause with Ctrl held, which gives Break on
// the usual PC layouts.
bool is_break(KeySym key, unsigned state) {
    return key == XK_Break || (key == XK_Pause && (state & ControlMask) != 0);
}

void watch() {
    for (;;) {
        XEvent event;
        XNextEvent(watch_display, &event);
        if (event.type == DestroyNotify) {
            watch_actions.gone(watch_display, event.xdestroywindow.window);
            continue;
        }
        if (event.type != KeyPress) continue;
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (is_break(key, event.xkey.state)) {
            watch_actions.brk();
        } else if (key == XK_Pause) {
            watch_actions.pause();
        }
    }
}

}  // namespace

bool start_watch(WatchActions actions) {
    watch_actions = std::move(actions);
    watch_display = XOpenDisplay(nullptr);
    if (watch_display == nullptr) return false;
    // The thread lives as long as the process: it ends with it, blocked in its read.
    std::thread(watch).detach();
    return true;
}

void watch_window(unsigned long x_window) {
    if (watch_display == nullptr || x_window == 0) return;
    // The window may be gone already: a message answered at once is destroyed on the other
    // connection, perhaps before this request reaches the server. The server then answers
    // BadWindow, which the error handler takes as the window's end.
    XSelectInput(watch_display, x_window, KeyPressMask | StructureNotifyMask);
    XSync(watch_display, False);
}

bool is_watch_connection(const Display* display) {
    return display != nullptr && display == watch_display;
}

}  // namespace window
