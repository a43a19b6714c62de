// The process's handlers of X errors and of a lost connection to the display.
#include "platform/window/glut/x_errors.h"

#include <GL/glx.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/window/glut/watch.h"

namespace window {

namespace {

// The GLX protocol's errors that name a drawable or window, as offsets from the extension's first
// error code.
constexpr int GLX_BAD_DRAWABLE = 2;
constexpr int GLX_BAD_CURRENT_WINDOW = 5;
constexpr int GLX_BAD_CURRENT_DRAWABLE = 11;
constexpr int GLX_BAD_WINDOW = 12;

WindowGone on_gone = nullptr;
// The connection the windows are drawn on and the first of its GLX error codes; until a window
// is made, no GLX error can come.
std::atomic<Display*> glx_display{nullptr};
std::atomic<int> glx_error_base{0};
std::atomic_flag failing = ATOMIC_FLAG_INIT;

// The request found a window or drawable that no longer exists: another client destroyed it,
// and the requests made for it meanwhile could not be served.
bool names_gone_window(Display* display, const XErrorEvent& error) {
    if (error.error_code == BadWindow || error.error_code == BadDrawable) return true;
    if (display != glx_display.load(std::memory_order_acquire)) return false;
    const int code = int(error.error_code) - glx_error_base.load(std::memory_order_relaxed);
    return code == GLX_BAD_DRAWABLE || code == GLX_BAD_WINDOW || code == GLX_BAD_CURRENT_WINDOW ||
           code == GLX_BAD_CURRENT_DRAWABLE;
}

int on_error(Display* display, XErrorEvent* error) {
    if (names_gone_window(display, *error)) {
        if (on_gone != nullptr) on_gone(display, error->resourceid);
        return 0;
    }
    if (is_watch_connection(display)) return 0;
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[320];
    std::snprintf(line, sizeof line, "X error %s, request %d.%d, resource 0x%lx", text,
                  int(error->request_code), int(error->minor_code), error->resourceid);
    fail(line);
}

// Xlib ends the process itself if this returns.
int on_lost_connection(Display* display) {
    char line[160];
    std::snprintf(line, sizeof line, "lost the connection to the display %s",
                  DisplayString(display));
    fail(line);
}

}  // namespace

void handle_x_errors(WindowGone gone) {
    on_gone = gone;
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_lost_connection);
}

void note_glx_errors(Display* display) {
    int error_base = 0, event_base = 0;
    if (display == nullptr || !glXQueryExtension(display, &error_base, &event_base)) return;
    glx_error_base.store(error_base, std::memory_order_relaxed);
    glx_display.store(display, std::memory_order_release);
}

void fail(const char* what) {
    // Both connections break at once when the server ends, and each thread that meets it comes
    // here: the first says why and ends the process; the others wait for that end.
    if (failing.test_and_set()) {
        for (;;) pause();
    }
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace window
