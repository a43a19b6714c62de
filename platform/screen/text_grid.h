// The text grid: the character and colour printed in each of the 80 x 30 cells, the glyphs
// that draw them, and the text cursor.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/screen/constants.h"
#include "platform/screen/row_bits.h"

namespace screen {

// Rows and columns are 0-based.
struct TextCells {
    uint8_t codes[TEXT_ROWS][TEXT_COLUMNS] = {};
    uint8_t colours[TEXT_ROWS][TEXT_COLUMNS] = {};

    // `count` characters from (row, first) on, all within the row, in one colour.
    [[gnu::always_inline]] void put(int row, int first, const uint8_t* from, size_t count,
                                    uint8_t colour) {
        copy_cells(&codes[row][first], from, count);
        fill_cells(&colours[row][first], colour, count);
    }
    // A field of `width` cells from (row, first) on, all within the row, in one colour: the
    // prefix, the text and then blanks, the two texts together no longer than the field.
    [[gnu::always_inline]] void put_field(int row, int first, size_t width,
                                          std::string_view prefix, std::string_view text,
                                          uint8_t colour) {
        uint8_t* field = &codes[row][first];
        fill_cells(field, ' ', width);
        copy_cells(field, reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
        std::memcpy(field + prefix.size(), text.data(), text.size());
        fill_cells(&colours[row][first], colour, width);
    }
    // The cell's character in its colour over its 8 x 16 pixels, on attribute 0.
    void draw(int row, int column, uint8_t* pixels) const;
    // Rows 1 to `moved` take the cells of the rows below them.
    void scroll(int moved) {
        std::memmove(codes[0], codes[1], sizeof codes[0] * static_cast<size_t>(moved));
        std::memmove(colours[0], colours[1], sizeof colours[0] * static_cast<size_t>(moved));
    }
};

// The cursor of prints, 1-based, and their foreground; the cell background is always
// attribute 0.
struct TextCursor {
    int row = 1;
    int column = 1;  // TEXT_COLUMNS + 1 while a wrap is pending
    uint8_t foreground = 15;

    void set_colour(int attribute) {
        foreground = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
    }
    // Within the grid; cancels a wrap left pending.
    void place(int to_row, int to_column) {
        row = std::clamp(to_row, 1, TEXT_ROWS);
        column = std::clamp(to_column, 1, TEXT_COLUMNS);
    }
    // The fit test: a text of `length` that would not fit in the rest of the row starts a new
    // one, unless the cursor is in column 1.
    bool needs_new_row(size_t length) const {
        return column != 1 && column + static_cast<int64_t>(length) - 1 > TEXT_COLUMNS;
    }
};

}  // namespace screen
