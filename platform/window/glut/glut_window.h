// The window of freeglut, GLEW and OpenGL: freeglut's loop on the main thread, the program's
// routine on a thread of its own, the surface presented about 60 times a second when it changed,
// and what freeglut does not tell (Pause and Break, a window destroyed by another client) read
// from X beside it.
#pragma once

#include "platform/window/window.h"

namespace window::glut {

// The one window of the process.
Host& host();

}  // namespace window::glut
