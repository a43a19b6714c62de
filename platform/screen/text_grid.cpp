// Drawing a cell's character from the font.
#include "platform/screen/text_grid.h"

#include "platform/screen/font.h"

namespace screen {

namespace {

// For each glyph row byte, the 8 pixels as a 64-bit mask of 0xFF bytes, leftmost pixel first
// in memory, so a glyph row is one masked store.
struct GlyphMasks {
    uint64_t masks[256];
    GlyphMasks() {
        for (int bits = 0; bits < 256; ++bits) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = (bits & (0x80 >> i)) ? 0xFF : 0x00;
            std::memcpy(&masks[bits], bytes, 8);
        }
    }
};
const GlyphMasks GLYPH_MASKS;

}  // namespace

void TextCells::draw(int row, int column, uint8_t* pixels) const {
    const uint64_t ink = 0x0101010101010101ULL * colours[row][column];
    uint8_t* cell = pixels + static_cast<size_t>(row) * CELL_HEIGHT * SCREEN_WIDTH +
                    static_cast<size_t>(column) * CELL_WIDTH;
    const uint8_t* glyph = FONT_GLYPHS[codes[row][column]];
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        uint64_t bits = ink & GLYPH_MASKS.masks[glyph[y]];
        std::memcpy(cell + static_cast<size_t>(y) * SCREEN_WIDTH, &bits, 8);
    }
}

}  // namespace screen
