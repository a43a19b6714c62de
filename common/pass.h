// What the start-up and every pass of both programs do alike.
#pragma once

#include <string>

#include "platform/screen/runtime.h"

namespace common {

constexpr int ESC = 27;

// The 640 x 480 16-colour mode, cleared, and the three palette entries of start-up: attribute 0
// pale cream (hexadecimal 333E3F), 14 white (3F3F3F) and 15 black (0).
void set_up_screen(screen::Runtime& runtime);

// The end of a pass: at most one key taken from the buffer into `pressed_key` (Esc ends the
// program through the end step), the pass delay, and file number 1 closed.
void end_pass(screen::Runtime& runtime, std::string& pressed_key, double pass_delay);

}  // namespace common
