// The sizes of the screen, tied together: 640 x 480 pixels, 80 x 30 cells of 8 x 16 pixels.
#pragma once

namespace screen {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 30;
constexpr int ATTRIBUTE_COUNT = 16;
// Rows 1 to 29 scroll; the bottom row is reached only by placing the cursor there.
constexpr int LAST_SCROLLING_ROW = 29;

static_assert(TEXT_COLUMNS * CELL_WIDTH == SCREEN_WIDTH);
static_assert(TEXT_ROWS * CELL_HEIGHT == SCREEN_HEIGHT);

}  // namespace screen
