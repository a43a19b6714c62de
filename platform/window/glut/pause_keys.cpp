// The watch of Pause and Break on a connection of its own.
#include "platform/window/glut/pause_keys.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <thread>

namespace window {

namespace {

Display* watch_display = nullptr;

// A key that ends the program: Break itself, or Pause with Ctrl held, which gives Break on
// the usual PC layouts.
bool is_break(KeySym key, unsigned state) {
    return key == XK_Break || (key == XK_Pause && (state & ControlMask) != 0);
}

void watch(PauseKeyActions actions) {
    for (;;) {
        XEvent event;
        XNextEvent(watch_display, &event);
        if (event.type != KeyPress) continue;
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (is_break(key, event.xkey.state)) {
            actions.brk();
        } else if (key == XK_Pause) {
            actions.pause();
        }
    }
}

}  // namespace

bool start_pause_keys(PauseKeyActions actions) {
    watch_display = XOpenDisplay(nullptr);
    if (watch_display == nullptr) return false;
    // The thread lives as long as the process: it ends with it, blocked in its read.
    std::thread(watch, std::move(actions)).detach();
    return true;
}

void watch_pause_keys(unsigned long x_window) {
    if (watch_display == nullptr || x_window == 0) return;
    XSelectInput(watch_display, x_window, KeyPressMask);
    XFlush(watch_display);
}

}  // namespace window
