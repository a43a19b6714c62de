/*
 * Recovers characters from drawn pixels: each text cell's lit pixels are packed into one bitmask
 * byte per glyph row and compared with the font's glyphs, and strings and colours are read cell by
 * cell on top of that. The Surface overloads only pass the surface's pixels on.
 */
#include "support/screen_reader.h"

#include "platform/screen/font.h"

namespace testing_support {

using namespace screen;

Cell read_cell(const Surface& surface, int row, int column) {
    return read_cell(surface.pixels(), row, column);
}

Cell read_cell(const Pixels& pixels, int row, int column) {
    // Positions are 1-based, so row 1, column 3 starts at pixel x = 2 * CELL_WIDTH, y = 0.
    int x0 = (column - 1) * CELL_WIDTH, y0 = (row - 1) * CELL_HEIGHT;
    int colour = 0;
    uint8_t bits[CELL_HEIGHT];
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        bits[y] = 0;
        for (int x = 0; x < CELL_WIDTH; ++x) {
            int a = pixels[(y0 + y) * SCREEN_WIDTH + x0 + x];
            if (a == 0) continue;
            // A cell with two nonzero attributes reports code -1 and the second attribute met.
            if (colour != 0 && a != colour) return {-1, a};  // two colours: not one glyph
            colour = a;
            // The leftmost pixel sets the high bit: x = 0 gives 0x80, x = 2 gives 0x20.
            bits[y] |= uint8_t(0x80 >> x);
        }
    }
    auto matches = [&](int code) {
        for (int y = 0; y < CELL_HEIGHT; ++y)
            if (FONT_GLYPHS[code][y] != bits[y]) return false;
        return true;
    };
    // The blank is tried before the loop so that it wins over any lower code with the same glyph.
    if (matches(' ')) return {' ', colour};
    for (int code = 0; code < 256; ++code)
        if (matches(code)) return {code, colour};
    return {-1, colour};
}

std::string read_text(const Surface& surface, int row, int column, int length) {
    return read_text(surface.pixels(), row, column, length);
}

std::string read_text(const Pixels& pixels, int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        Cell cell = read_cell(pixels, row, column + i);
        // Mixed or unmatched cells become '?'.
        text += cell.code < 0 ? '?' : char(cell.code);
    }
    return text;
}

int text_colour(const Surface& surface, int row, int column, int length) {
    for (int i = 0; i < length; ++i) {
        Cell cell = read_cell(surface, row, column + i);
        if (cell.colour != 0) return cell.colour;
    }
    return 0;
}

}  // namespace testing_support
