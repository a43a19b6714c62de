// The forms in which keys typed into the window enter the keyboard buffer.
#pragma once

#include <string>

namespace window {

// A key that freeglut reports with a character code: that character. Delete, which X reports
// as the character 127, is a key without one on a PC and takes its scan code instead.
std::string character_key(unsigned char code);
// A key that freeglut reports as a special key: code 0 followed by the PC scan code, or empty
// for keys the buffer does not take (Shift, Ctrl, Alt and the like on their own).
std::string special_key(int glut_key);

}  // namespace window
