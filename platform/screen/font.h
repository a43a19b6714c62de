// The 8 x 16 glyphs of code page 437, one byte a glyph row, the leftmost pixel in bit 7.
#pragma once

#include <cstdint>

namespace screen {

extern const uint8_t FONT_GLYPHS[256][16];

}  // namespace screen
