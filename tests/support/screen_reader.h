// Reads text back from the surface through the font, so tests can say what a cell shows.
#pragma once

#include <string>

#include "platform/screen/surface.h"

namespace testing_support {

struct Cell {
    int code;    // the character whose glyph the cell shows; -1 when none matches
    int colour;  // the attribute of its lit pixels; 0 for a blank cell
};

// Row and column are 1-based text positions. A blank cell reads as a blank (code 32).
Cell read_cell(const screen::Surface& surface, int row, int column);
// `length` characters from (row, column); an unreadable cell reads as '?'.
std::string read_text(const screen::Surface& surface, int row, int column, int length);
// The same on a copy of the surface's attributes, such as a picture the presenter took.
Cell read_cell(const screen::Pixels& pixels, int row, int column);
std::string read_text(const screen::Pixels& pixels, int row, int column, int length);
// The colour of the first lit cell among the `length` from (row, column), or 0.
int text_colour(const screen::Surface& surface, int row, int column, int length);

}  // namespace testing_support
