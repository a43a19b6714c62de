// The CPU side of the strip and dialog pictures, and their trip to the window.
#include "platform/window/image.h"

#include <algorithm>

#include "platform/screen/constants.h"
#include "platform/screen/font.h"

namespace window {

// The count is widened to size_t before multiplying, so width times height is not computed in int;
// every texel starts as fill.
Image::Image(int width, int height, Texel fill)
    : width_(width), height_(height), texels_(static_cast<size_t>(width) * height, fill) {}

void Image::fill_rect(int x, int y, int width, int height, Texel colour) {
    // Clipping works by bounds: x = -3, width 10 on a picture 5 wide gives columns 0 up to min(7,
    // 5) = 5.
    const int x1 = std::max(x, 0), x2 = std::min(x + width, width_);
    const int y1 = std::max(y, 0), y2 = std::min(y + height, height_);
    for (int row = y1; row < y2; ++row)
        std::fill(texels_.begin() + row * width_ + x1, texels_.begin() + row * width_ + x2, colour);
}

void Image::frame_rect(int x, int y, int width, int height, int thickness, Texel colour) {
    // Four bands lie inside the rectangle's edges (top, bottom, left, right), so the corners are
    // painted twice; fill_rect clips each band.
    fill_rect(x, y, width, thickness, colour);
    fill_rect(x, y + height - thickness, width, thickness, colour);
    fill_rect(x, y, thickness, height, colour);
    fill_rect(x + width - thickness, y, thickness, height, colour);
}

void Image::draw_text(int x, int y, std::string_view text, Texel colour) {
    for (unsigned char code : text) {
        const uint8_t* glyph = screen::FONT_GLYPHS[code];
        for (int row = 0; row < screen::CELL_HEIGHT; ++row) {
            const int py = y + row;
            if (py < 0 || py >= height_) continue;
            for (int column = 0; column < screen::CELL_WIDTH; ++column) {
                const int px = x + column;
                // A glyph row's most significant bit is its leftmost pixel: column 3 tests 0x80 >>
                // 3 = 0x10.
                if (px < 0 || px >= width_ || !(glyph[row] & (0x80 >> column))) continue;
                texels_[static_cast<size_t>(py) * width_ + px] = colour;
            }
        }
        // There is no wrapping: text past the right edge is clipped pixel by pixel.
        x += screen::CELL_WIDTH;
    }
}

}  // namespace window
