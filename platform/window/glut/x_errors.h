// X errors and a lost connection, for the whole process: both of its connections to the display
// (freeglut's and the watch's) and every thread that uses them. Xlib's own handlers end the
// process with exit(), which runs the process's exit while its other threads still work, and
// treat a window that another client has destroyed as a fault of the program.
#pragma once

#include <X11/Xlib.h>

namespace window {

// Called with a window that the server reports gone on a connection; from whichever thread met
// the error, inside the Xlib call that met it, so it must make no request on that connection.
using WindowGone = void (*)(Display* connection, unsigned long x_window);

// Installs the handlers. An error that names a window or drawable that no longer exists calls
// `gone` and ends nothing; any other error on the watch's connection is dropped; any other error
// on freeglut's ends the program with a line on standard error and code 1, and so does a lost
// connection.
void handle_x_errors(WindowGone gone);
// Ends the process at once with code 1, after one line on standard error: the program's name
// and `what`. Callable from any thread, also from inside an X handler; only the first call
// says anything.
[[noreturn]] void fail(const char* what);
// Lets the handler know the GLX errors of the connection the windows are drawn on, which name a
// gone window as well. Call it once a window has been made, its context current.
void note_glx_errors(Display* display);

}  // namespace window
