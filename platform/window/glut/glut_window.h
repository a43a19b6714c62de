// The window of freeglut, GLEW and OpenGL: freeglut's loop on the main thread, the program's
// routine on a thread of its own, the surface presented about 60 times a second when it changed,
// and Pause and Break read from X beside freeglut, which has no names for them.
#pragma once

#include "platform/window/window.h"

namespace window::glut {

// The one window of the process.
Host& host();

}  // namespace window::glut
