// The start-up screen and the end of a pass, alike in both programs.
#include "common/pass.h"

namespace common {

void set_up_screen(screen::Runtime& runtime) {
    runtime.surface.set_screen_mode();
    runtime.surface.set_palette_entry(0, 0x333E3F);
    runtime.surface.set_palette_entry(14, 0x3F3F3F);
    runtime.surface.set_palette_entry(15, 0);
}

void end_pass(screen::Runtime& runtime, std::string& pressed_key, double pass_delay) {
    pressed_key = runtime.read_key_from_buffer();
    if (pressed_key.size() == 1 && pressed_key[0] == ESC) runtime.end_program();
    runtime.delay_seconds(pass_delay);
    runtime.files.close_file(1);
}

}  // namespace common
