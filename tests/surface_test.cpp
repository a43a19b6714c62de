// Tests of the surface: text drawing with its control bytes, wrapping and scrolling, and the
// drawing primitives with their rounding and clipping.
#include "platform/screen/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/screen/font.h"
#include "platform/screen/headless.h"
#include "support/screen_reader.h"

namespace screen {
namespace {

using testing_support::read_cell;
using testing_support::read_text;
using testing_support::text_colour;

using Point = std::pair<int64_t, int64_t>;  // x, y
using PointSet = std::set<Point>;

// INF and NOT_A_NUMBER are fed in as coordinates and radii to check that inputs that are not
// finite draw nothing.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// This uses the same bounds the surface clips to, so the expected point sets can be clipped the
// way the drawing is.
bool on_surface(int64_t x, int64_t y) {
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

// The textbook midpoint circle of a whole radius around (cx, cy), the points on the surface
// only: in the octant from the top towards the right, the row stays while the midpoint below
// it lies inside the circle, and the other seven octants are its mirror images.
PointSet midpoint_circle(int64_t cx, int64_t cy, int64_t r) {
    // A set collapses the repeated points on the axes and diagonals. For example, r = 1 starts at
    // x 0, y 1, decision 0 and adds (0,±1) and (±1,0). Then x becomes 1, and since decision is not
    // below 0, y becomes 0 and decision becomes 3. Now x > y, so the loop ends with those four
    // points.
    PointSet points;
    auto add = [&](int64_t dx, int64_t dy) {
        if (on_surface(cx + dx, cy + dy)) points.insert({cx + dx, cy + dy});
    };
    int64_t x = 0, y = r, decision = 1 - r;
    while (x <= y) {
        // Swapping (x, y) for (y, x) and then flipping both signs covers all eight octants from
        // the one octant computed.
        for (auto [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
            // Each `add` is clipped on its own, so a ring that crosses an edge keeps only the
            // points on the surface.
            add(a, b), add(-a, b), add(a, -b), add(-a, -b);
        }
        ++x;
        if (decision < 0) {
            decision += 2 * x + 1;
        } else {
            --y;
            decision += 2 * (x - y) + 1;
        }
    }
    return points;
}

// Every offset must have all eight of its reflections and swaps in the set. An empty set passes,
// so callers check for emptiness separately.
bool symmetric_in_octants(const PointSet& offsets) {
    for (auto [dx, dy] : offsets) {
        for (Point p : {Point{dx, dy}, Point{-dx, dy}, Point{dx, -dy}, Point{-dx, -dy},
                        Point{dy, dx}, Point{-dy, dx}, Point{dy, -dx}, Point{-dy, -dx}}) {
            if (!offsets.count(p)) return false;
        }
    }
    return true;
}

// A closed ring: every point touches at least two others, sideways or diagonally.
bool closed_ring(const PointSet& offsets) {
    // The eight surrounding cells are counted. A lone point, or the end of an open arc, has fewer
    // than two neighbours and fails the check.
    for (auto [x, y] : offsets) {
        int neighbours = 0;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                if ((dx || dy) && offsets.count({x + dx, y + dy})) ++neighbours;
        if (neighbours < 2) return false;
    }
    return true;
}

// The letters repeat from 'a' to 'z' (length 28 gives "a…zab"). They contain no control bytes, so
// the only byte that acts in a test is the one put in on purpose.
std::string letters(int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += char('a' + i % 26);
    return text;
}

// gtest builds a new fixture, with its own backend and surface, for each test. SetUp puts the
// surface into its screen mode before any drawing.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { surface.set_screen_mode(); }

    // The pixel buffer is scanned row by row at index y * SCREEN_WIDTH + x. Any nonzero colour
    // counts as lit, so colour 0 is the background.
    PointSet lit() const {
        PointSet points;
        const Pixels& pixels = surface.pixels();
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (pixels[size_t(y) * SCREEN_WIDTH + x]) points.insert({x, y});
        return points;
    }

    // Rows and columns are 1-based, as in the surface's own cursor.
    void print_at(int row, int column, std::string_view text) {
        surface.locate_cursor(row, column);
        surface.print_string(text);
    }

    // The offsets from its centre of the ring of `radius`, drawn alone around (320, 240).
    PointSet ring(double radius) {
        // Clearing first makes the result depend on the radius alone. The centre (320, 240) keeps
        // the small test rings clear of every edge, so no offset is clipped.
        surface.clear_screen();
        surface.draw_circle(320, 240, radius, 9);
        PointSet offsets;
        for (auto [x, y] : lit()) offsets.insert({x - 320, y - 240});
        return offsets;
    }

    // Expects `text` on the screen from (row, column), going on at column 1 of the next row
    // after column 80.
    void expect_laid_out(int row, int column, const std::string& text) {
        // Only running past column 80 is modelled here, not scrolling. For example, "ABC" from row
        // 5, column 79 is expected at (5,79), (5,80) and (6,1).
        for (unsigned char c : text) {
            if (column > TEXT_COLUMNS) ++row, column = 1;
            EXPECT_EQ(read_cell(surface, row, column).code, c)
                << "row " << row << " column " << column;
            ++column;
        }
    }

    HeadlessBackend backend;
    Surface surface{backend};
};

// ---- Text ----

TEST_F(SurfaceTest, GlyphInCurrentColourRepaintsItsWholeCell) {
    // Each case prints one glyph in its own colour into columns 10 to 14 of row 5.
    struct Case {
        int column;
        unsigned char code;
        int colour;
    };
    const Case cases[] = {{10, 'A', 7}, {11, 0xF8, 15}, {12, '0', 2}, {13, ' ', 4}, {14, '#', 12}};
    // The whole screen is filled with colour 5 first. A cell whose background pixels come back as
    // 0 was therefore repainted entirely, not just inked.
    surface.draw_line(0, 0, 639, 479, 5, LineKind::FILLED_BOX);
    for (const Case& c : cases) {
        surface.set_color(c.colour);
        // A one-byte string is used, so the cursor stays inside row 5 and the cells do not disturb
        // one another.
        print_at(5, c.column, std::string(1, char(c.code)));
    }
    for (const Case& c : cases) {
        const int x0 = (c.column - 1) * CELL_WIDTH, y0 = 4 * CELL_HEIGHT;
        for (int y = 0; y < CELL_HEIGHT; ++y) {
            for (int x = 0; x < CELL_WIDTH; ++x) {
                // Each FONT_GLYPHS byte is one pixel row of the cell, and bit 0x80 is its leftmost
                // pixel. The expected colour is the case's colour where the bit is set and 0 where
                // it is not.
                const bool ink = FONT_GLYPHS[c.code][y] & (0x80 >> x);
                ASSERT_EQ(surface.pixel(x0 + x, y0 + y), ink ? c.colour : 0)
                    << "code " << int(c.code) << " at " << x << ", " << y;
            }
        }
    }
    // Only the printed cells are repainted.
    EXPECT_EQ(surface.pixel(71, 70), 5);   // column 9
    // These probes lie just outside the five printed cells on the left, right, top and bottom,
    // where the colour 5 fill must remain.
    EXPECT_EQ(surface.pixel(112, 70), 5);  // column 15
    EXPECT_EQ(surface.pixel(80, 63), 5);   // row 4
    EXPECT_EQ(surface.pixel(80, 80), 5);   // row 6
}

TEST_F(SurfaceTest, PrintsAtTheCursorAndMovesItOn) {
    surface.set_color(7);
    print_at(23, 69, "Seq");
    EXPECT_EQ(read_text(surface, 23, 69, 3), "Seq");
    EXPECT_EQ(text_colour(surface, 23, 69, 3), 7);
    EXPECT_EQ(surface.cursor_row(), 23);
    // Three characters from column 69 leave the cursor at 69 + 3 = 72.
    EXPECT_EQ(surface.cursor_column(), 72);
    EXPECT_FALSE(surface.wrap_pending());
}

TEST_F(SurfaceTest, PrintEndingInColumn80LeavesTheWrapPending) {
    // The three cases are: the next print follows directly, wrap_before_print runs first, or the
    // cursor is placed anew first.
    enum class Then { PRINT, WRAP_STEP_THEN_PRINT, LOCATE_THEN_PRINT };
    struct Case {
        int column;
        const char* first;
        Then then;
        int row;  // where the following "Z" lands
        int col;
    };
    // Reading the cases: "AB" from 78 ends in 79, so there is no pending wrap and Z lands at
    // (5,80). "AB" from 79 ends in 80, so the wrap waits and Z lands at (6,1). "ABC" from 79 puts
    // C at (6,1) and Z at (6,2).
    const Case cases[] = {
        {78, "AB", Then::PRINT, 5, 80},
        {79, "AB", Then::PRINT, 6, 1},
        {80, "X", Then::PRINT, 6, 1},
        {79, "ABC", Then::PRINT, 6, 2},
        {79, "AB", Then::WRAP_STEP_THEN_PRINT, 6, 1},  // the wrap step takes the pending row
        {80, "X", Then::WRAP_STEP_THEN_PRINT, 6, 1},
        {79, "AB", Then::LOCATE_THEN_PRINT, 5, 40},  // placing the cursor cancels it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " from column " + std::to_string(c.column));
        surface.clear_screen();
        print_at(5, c.column, c.first);
        // `end` is the column of the last character if nothing wrapped. The wrap is pending only
        // when that column is exactly 80.
        const int end = c.column + int(std::string_view(c.first).size()) - 1;
        EXPECT_EQ(surface.wrap_pending(), end == TEXT_COLUMNS);
        // Once the text has run past column 80, the cursor has already moved to row 6, so the row
        // is checked only for texts that fit.
        if (end <= TEXT_COLUMNS) {
            EXPECT_EQ(surface.cursor_row(), 5);
        }
        expect_laid_out(5, c.column, c.first);

        if (c.then == Then::WRAP_STEP_THEN_PRINT) surface.wrap_before_print("Z");
        if (c.then == Then::LOCATE_THEN_PRINT) surface.locate_cursor(5, 40);
        // Placing the cursor must have cleared any pending wrap before the next print.
        EXPECT_FALSE(surface.wrap_pending() && c.then == Then::LOCATE_THEN_PRINT);
        surface.print_string("Z");
        EXPECT_EQ(read_cell(surface, c.row, c.col).code, 'Z');
        // Row 7 staying blank shows that a pending wrap followed by a wrap step moves down one
        // row, not two.
        EXPECT_EQ(read_text(surface, 7, 1, 1), " ");  // never a row too many
        if (c.then == Then::LOCATE_THEN_PRINT) {
            // After the cursor is placed anew, the pending wrap never opens row 6.
            EXPECT_EQ(read_text(surface, 6, 1, 1), " ");
        }
    }
}

TEST_F(SurfaceTest, WrapStepStartsANewRowForATextThatDoesNotFit) {
    struct Case {
        int column;
        int length;
        bool new_row;
    };
    // From the cases: a new row starts only when the column is above 1 and column + length − 1
    // passes 80. So 41 + 40 − 1 = 80 fits, while 42 + 40 − 1 = 81 moves to row 11.
    const Case cases[] = {
        {1, 80, false},  {1, 100, false},  // in column 1 a new row would not help
        {41, 40, false}, {42, 40, true},  {75, 6, false}, {75, 7, true},
        {80, 1, false},  {80, 2, true},   {2, 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " characters from column " +
                     std::to_string(c.column));
        surface.clear_screen();
        const std::string text = letters(c.length);
        surface.locate_cursor(10, c.column);
        // The wrap step has to run before the print, because it looks at the whole text to decide
        // whether a new row is needed.
        surface.wrap_before_print(text);
        surface.print_string(text);
        const int row = c.new_row ? 11 : 10, column = c.new_row ? 1 : c.column;
        expect_laid_out(row, column, text);
        if (c.new_row) {
            // When the text moves to the next row, the start cell on row 10 must stay untouched.
            EXPECT_EQ(read_text(surface, 10, c.column, 1), " ");
        }
        // A text longer than the rest of its row goes on in column 1 of the next one.
        const int end = column + c.length;  // the column after the last character
        if (end <= TEXT_COLUMNS) {
            EXPECT_EQ(surface.cursor_row(), row);
            EXPECT_EQ(surface.cursor_column(), end);
        } else if (end > TEXT_COLUMNS + 1) {
            EXPECT_EQ(surface.cursor_row(), row + 1);
            EXPECT_EQ(surface.cursor_column(), end - TEXT_COLUMNS);
        }
    }
}

TEST_F(SurfaceTest, NewRowFromRow29Or30ScrollsRows1To29) {
    struct Case {
        int row;
        bool wrap_step;  // the new row comes from the wrap step, else from printing past 80
    };
    // Rows 29 and 30 are each tried with the new row coming from printing past column 80 and from
    // the wrap step.
    const Case cases[] = {{29, false}, {29, true}, {30, false}, {30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + (c.wrap_step ? ", wrap step" : ""));
        surface.clear_screen();
        print_at(1, 1, "One");
        print_at(2, 1, "Two");
        print_at(29, 20, "Old");
        // This box and the pixel at y 100 are in the scrolling rows, while the pixel at y 470 is
        // in row 30. The checks below show that scrolling moves the graphics of rows 1 to 29 up
        // one cell height, 16 pixels, and leaves row 30 alone.
        surface.draw_line(400, 448, 450, 463, 5, LineKind::FILLED_BOX);  // in row 29
        surface.set_pixel(100, 100, 9);
        surface.set_pixel(200, 470, 9);  // in row 30

        // "abcdef" from column 75 fills columns 75 to 80, so "ghij" must wrap. "abc" ends in 77,
        // so "ghij" would need columns 78 to 81, and the wrap step starts a new row before it.
        const std::string first = c.wrap_step ? "abc" : "abcdef";
        print_at(c.row, 75, first);
        if (c.wrap_step) surface.wrap_before_print("ghij");
        surface.print_string("ghij");

        // From row 29 the old row scrolls up to 28. From row 30 the text stays where it is, and
        // the new row is still row 29 after rows 1 to 29 scroll.
        const int first_row = c.row == 29 ? 28 : 30;  // row 30 never scrolls
        EXPECT_EQ(read_text(surface, first_row, 75, int(first.size())), first);
        EXPECT_EQ(read_text(surface, 29, 1, 4), "ghij");
        EXPECT_EQ(surface.cursor_row(), 29);
        EXPECT_EQ(surface.cursor_column(), 5);
        // "One" has scrolled off the top, and "Two" has moved up from row 2.
        EXPECT_EQ(read_text(surface, 1, 1, 3), "Two");
        EXPECT_EQ(read_text(surface, 28, 20, 3), "Old");
        EXPECT_EQ(surface.pixel(420, 440), 5);
        EXPECT_EQ(surface.pixel(100, 84), 9);
        EXPECT_EQ(surface.pixel(100, 100), 0);
        EXPECT_EQ(surface.pixel(200, 470), 9);
        // After scrolling, row 29 is blanked. Apart from the four new glyphs, no pixel there may
        // be lit, including the part of the box that was drawn in row 29 and has moved up.
        int lit_in_row_29 = 0;  // beyond the four new characters
        for (int y = 448; y < 464; ++y)
            for (int x = 4 * CELL_WIDTH; x < SCREEN_WIDTH; ++x)
                lit_in_row_29 += surface.pixel(x, y) != 0;
        EXPECT_EQ(lit_in_row_29, 0);
    }
}

TEST_F(SurfaceTest, TabBlanksUpToTheNextTabColumn) {
    struct Case {
        int column;
        int row_after;  // where the character after the tab lands
        int column_after;
    };
    // Tab stops are at columns 1 + 8k: (column − 1) / 8 * 8 + 9 gives 9 from columns 1 to 8 and 17
    // from 9. From column 73 the next stop would be 81, so Y goes to (11,1).
    const Case cases[] = {{1, 10, 9},   {2, 10, 9},   {8, 10, 9},   {9, 10, 17},
                          {16, 10, 17}, {17, 10, 25}, {72, 10, 73}, {73, 11, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tab from column " + std::to_string(c.column));
        surface.clear_screen();
        surface.set_color(5);
        // Row 10 is filled with X in colour 5, so the blanks the tab paints show up when the row
        // is read.
        print_at(10, 1, std::string(80, 'X'));
        surface.set_color(7);
        print_at(10, c.column, "\tY");
        // When the tab leaves the row, the blanks run to the end of row 10, column 80.
        const int blanks_end = c.row_after == 10 ? c.column_after : TEXT_COLUMNS + 1;
        EXPECT_EQ(read_text(surface, 10, c.column, blanks_end - c.column),
                  std::string(blanks_end - c.column, ' '));
        EXPECT_EQ(read_cell(surface, c.row_after, c.column_after).code, 'Y');
        // The cell before the tab and the cell after Y keep their X, which shows the tab paints
        // only from its own column up to the stop.
        if (c.column > 1) {
            EXPECT_EQ(read_cell(surface, 10, c.column - 1).code, 'X');
        }
        if (c.row_after == 10) {
            EXPECT_EQ(read_cell(surface, 10, c.column_after + 1).code, 'X');
        }
    }
}

TEST_F(SurfaceTest, ControlBytesMoveTheCursorAndPrintNothing) {
    struct Case {
        int row;
        int column;
        const char* controls;
        int row_after;
        int column_after;
    };
    // Moving down from row 29 stays in row 29, so row 30 never receives Y.
    const Case cases[] = {
        {10, 10, "\x0b", 1, 1},    // home
        {10, 10, "\x1c", 10, 11},  // right
        {10, 10, "\x1d", 10, 9},   // left
        {10, 10, "\x1e", 9, 10},   // up
        {10, 10, "\x1f", 11, 10},  // down
        {10, 10, "\x1c\x1c\x1e", 9, 12},
        {29, 5, "\x1f", 29, 5},  // row 30 is reached only by placing the cursor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("controls from row " + std::to_string(c.row) + ", column " +
                     std::to_string(c.column));
        surface.clear_screen();
        // X marks the starting cell, and the cursor is then placed back on it. If a control moves
        // the cursor, the X must survive. If it does not move, Y overwrites X, so that check is
        // skipped.
        print_at(c.row, c.column, "X");
        surface.locate_cursor(c.row, c.column);
        surface.print_string(std::string(c.controls) + "Y");
        EXPECT_EQ(read_cell(surface, c.row_after, c.column_after).code, 'Y');
        if (c.row_after != c.row || c.column_after != c.column) {
            EXPECT_EQ(read_cell(surface, c.row, c.column).code, 'X');
        }
        EXPECT_EQ(read_text(surface, 30, 1, 80), std::string(80, ' '));
    }
}

// A control byte acts wherever it stands in a long text: texts are searched for controls many
// bytes at a time, so every place of the byte within such a block, and past the first blocks,
// must be met. The text is printed from column 2 of row 10, which holds dots before; the rest
// of the text after the control shows where the cursor went, the dots what was painted, and no
// cell may show the control byte as a glyph.
TEST_F(SurfaceTest, EveryControlByteActsAtAnyPlaceInALongText) {
    // Row 10 is filled with dots before each print, and the text starts from column 2 so that a
    // control met at the first byte can still move left.
    constexpr int ROW = 10;
    constexpr int START = 2;
    struct Case {
        const char* name;
        uint8_t byte;
        int row;                  // where the rest of the text goes on
        // For example, a tab met at column 2 gives (2 − 1) / 8 * 8 + 9 = 9.
        int (*column)(int here);  // ... and its column, when the control is met in column `here`
        bool clears;              // the screen is blanked first
        // The bell is the only case expected to advance the backend clock, by 0.25.
        double pause;             // seconds waited
    };
    const Case cases[] = {
        {"bell", 7, ROW, [](int here) { return here; }, false, 0.25},
        {"tab", 9, ROW, [](int here) { return (here - 1) / 8 * 8 + 9; }, false, 0},
        {"home", 11, 1, [](int) { return 1; }, false, 0},
        {"form feed", 12, 1, [](int) { return 1; }, true, 0},
        {"right", 28, ROW, [](int here) { return here + 1; }, false, 0},
        {"left", 29, ROW, [](int here) { return here - 1; }, false, 0},
        {"up", 30, ROW - 1, [](int here) { return here; }, false, 0},
        {"down", 31, ROW + 1, [](int here) { return here; }, false, 0},
    };
    for (const Case& c : cases) {
        // The lengths, together with every position `at`, put the control at each offset of texts
        // shorter and longer than one search block. The longest text ends in column 64, so nothing
        // wraps.
        for (int length : {9, 16, 17, 48, 63}) {
            const std::string plain = letters(length);
            for (int at = 0; at < length; ++at) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at) + " of " +
                             std::to_string(length));
                std::string text = plain;
                // One letter is replaced by the control, so `before` and `after` are exactly the
                // letters printed on either side of it.
                text[size_t(at)] = static_cast<char>(c.byte);
                const std::string before = plain.substr(0, size_t(at));
                const std::string after = plain.substr(size_t(at) + 1);
                // `here` is the column the cursor is in when the control is met, because each
                // earlier letter advanced it by one.
                const int here = START + at;
                const int column = c.column(here);

                // What each row should read: the dots, the text before the control, the tab's
                // blanks, then the rest of the text where the control left the cursor.
                std::string expected[TEXT_ROWS];
                for (std::string& row : expected) row.assign(TEXT_COLUMNS, ' ');
                expected[ROW - 1].assign(TEXT_COLUMNS, '.');
                expected[ROW - 1].replace(START - 1, before.size(), before);
                if (c.byte == 9) {
                    // A tab always moves at least one column, so the blanks it paints run from
                    // `here` up to, but not including, `column`.
                    ASSERT_GE(column - here, 1);
                    expected[ROW - 1].replace(size_t(here - 1), size_t(column - here),
                                              size_t(column - here), ' ');
                }
                // A form feed wipes the dots and the earlier letters too, so the expected grid is
                // reset to blanks before `after` is placed on row 1.
                if (c.clears) {
                    for (std::string& row : expected) row.assign(TEXT_COLUMNS, ' ');
                }
                // The rest of the text is written over whatever the control left in that cell. For
                // example, "left" met at column 2 puts `after` over the dot in column 1.
                expected[c.row - 1].replace(size_t(column - 1), after.size(), after);

                surface.clear_screen();
                print_at(ROW, 1, std::string(TEXT_COLUMNS, '.'));
                // The clock is read just before the print, so only the pauses caused by this text
                // are measured.
                const double clock = backend.clock;
                print_at(ROW, START, text);

                for (int row = 1; row <= TEXT_ROWS; ++row) {
                    const std::string shown = read_text(surface, row, 1, TEXT_COLUMNS);
                    EXPECT_EQ(shown, expected[row - 1]) << "row " << row;
                    // Stopping at the first row that differs keeps the failure output to one row
                    // per case.
                    if (shown != expected[row - 1]) break;  // one row tells what went wrong
                }
                EXPECT_EQ(surface.cursor_row(), c.row);
                // The cursor ends just past `after`, counted from the column the control left it
                // in.
                EXPECT_EQ(surface.cursor_column(), column + int(after.size()));
                EXPECT_DOUBLE_EQ(backend.clock - clock, c.pause);
            }
        }
    }
}

// Bytes of 32 and above, those above 127 included, are printed wherever they stand.
TEST_F(SurfaceTest, ABytePastTheControlsIsPrintedAtAnyPlaceInALongText) {
    for (uint8_t byte : {32, 127, 128, 160, 255}) {
        // 255 has the blank's glyph, and reads back as one.
        const uint8_t blank = ' ';
        // The expected code comes from comparing glyph bitmaps: a byte whose CELL_HEIGHT glyph
        // rows equal the blank's is expected to read back as a blank.
        const int shown =
            std::memcmp(FONT_GLYPHS[byte], FONT_GLYPHS[blank], CELL_HEIGHT) == 0 ? ' ' : byte;
        for (size_t length : {9, 16, 17, 40, 63}) {
            for (size_t at = 0; at < length; ++at) {
                std::string text(length, 'A');
                text[at] = static_cast<char>(byte);
                surface.clear_screen();
                print_at(5, 1, text);
                EXPECT_EQ(surface.cursor_row(), 5) << int(byte) << " at " << at;
                // The cursor advancing by exactly `length` shows that the byte took one cell, like
                // the letters, and did not act as a control.
                EXPECT_EQ(surface.cursor_column(), static_cast<int>(1 + length))
                    << int(byte) << " at " << at << " of " << length;
                EXPECT_EQ(read_cell(surface, 5, static_cast<int>(at) + 1).code, shown)
                    << int(byte) << " at " << at << " of " << length;
            }
        }
    }
}

TEST_F(SurfaceTest, FormFeedAndClearScreenBlankEverythingAndHomeTheCursor) {
    for (bool by_byte : {true, false}) {
        SCOPED_TRACE(by_byte ? "byte 12" : "clear_screen");
        // The screen is filled with colour 9 first, so an empty `lit()` afterwards proves every
        // pixel was blanked.
        surface.draw_line(0, 0, 639, 479, 9, LineKind::FILLED_BOX);
        surface.set_color(3);
        print_at(15, 15, "ab");
        if (by_byte) {
            surface.print_string("\x0c");
        } else {
            surface.clear_screen();
        }
        EXPECT_EQ(lit().size(), 0u);
        EXPECT_EQ(surface.cursor_row(), 1);
        EXPECT_EQ(surface.cursor_column(), 1);
        surface.print_string("Q");
        EXPECT_EQ(read_cell(surface, 1, 1).code, 'Q');
        // Clearing keeps the text colour, so Q is still drawn in colour 3.
        EXPECT_EQ(read_cell(surface, 1, 1).colour, 3);
        // This clear keeps the colour 9 fill from carrying over into the next loop pass's checks.
        surface.clear_screen();
    }
}

TEST_F(SurfaceTest, BellPausesAQuarterSecondAndPrintsNothing) {
    print_at(3, 3,
             "A\x07\x07"
             "B");
    // Two bells at a quarter second each add up to 0.5 seconds.
    EXPECT_DOUBLE_EQ(backend.clock, 0.5);
    EXPECT_EQ(read_text(surface, 3, 3, 3), "AB ");
    // A and B take columns 3 and 4 and the bells take none, so the cursor ends in column 5.
    EXPECT_EQ(surface.cursor_column(), 5);
}

TEST_F(SurfaceTest, DrawingNeverChangesTheTextColour) {
    surface.set_color(4);
    surface.set_pixel(5, 5, 9);
    surface.draw_line(10, 10, 50, 30, 10, LineKind::LINE);
    surface.draw_line(10, 10, 50, 30, 11, LineKind::BOX);
    surface.draw_line(60, 10, 90, 30, 13, LineKind::FILLED_BOX);
    surface.draw_circle(200, 200, 3, 12);
    // The colours passed to the drawing calls apply to those calls only, not to the colour stored
    // by set_color.
    EXPECT_EQ(surface.color(), 4);
    print_at(23, 69, "Seq");
    EXPECT_EQ(read_text(surface, 23, 69, 3), "Seq");
    EXPECT_EQ(text_colour(surface, 23, 69, 3), 4);
}

// ---- Drawing ----

TEST_F(SurfaceTest, SetPixelRoundsToNearestTiesToEven) {
    struct Case {
        double x, y;
        bool drawn;
        int64_t px, py;
    };
    // Ties go to the even whole number, so 10.5 gives 10 and 11.5 gives 12. −0.5 gives 0, which is
    // drawn, while −0.6 gives −1, which is not. 639.5 and 479.5 round up to 640 and 480, just past
    // the last column and row.
    const Case cases[] = {
        {10.5, 50, true, 10, 50},       {11.5, 50, true, 12, 50},
        {10.4, 50, true, 10, 50},       {10.6, 50, true, 11, 50},
        {100, 278.5, true, 100, 278},   {100, 279.5, true, 100, 280},
        {-0.5, 7, true, 0, 7},          {7, -0.5, true, 7, 0},
        {638.5, 7, true, 638, 7},       {639.4, 7, true, 639, 7},
        {7, 478.5, true, 7, 478},       {-0.6, 7, false, 0, 0},
        {-1, 7, false, 0, 0},           {7, -3, false, 0, 0},
        {639.5, 7, false, 0, 0},        {640, 7, false, 0, 0},
        {7, 479.5, false, 0, 0},        {7, 480, false, 0, 0},
        {-1e300, 7, false, 0, 0},       {1e300, 7, false, 0, 0},
        {NOT_A_NUMBER, 7, false, 0, 0}, {7, NOT_A_NUMBER, false, 0, 0},
        {INF, 7, false, 0, 0},          {7, -INF, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        surface.clear_screen();
        surface.set_pixel(c.x, c.y, 9);
        // At most one pixel may be lit: the rounded point, or none if it falls off the surface.
        const PointSet expected = c.drawn ? PointSet{{c.px, c.py}} : PointSet{};
        EXPECT_EQ(lit(), expected);
    }
}

TEST_F(SurfaceTest, StraightLinesAndBoxesIncludeBothEnds) {
    struct Case {
        double x1, y1, x2, y2;
        LineKind kind;
        int64_t left, top, right, bottom;  // the rectangle drawn, before clipping
    };
    const LineKind LINE = LineKind::LINE, BOX = LineKind::BOX, FILLED = LineKind::FILLED_BOX;
    // End points round ties to even, as in set_pixel, so 10.5 to 13.5 covers columns 10 to 14.
    // Swapped corners give the same rectangle.
    const Case cases[] = {
        {10, 20, 15, 20, LINE, 10, 20, 15, 20},
        {15, 20, 10, 20, LINE, 10, 20, 15, 20},
        {7, 3, 7, 9, LINE, 7, 3, 7, 9},
        {7, 9, 7, 3, LINE, 7, 3, 7, 9},
        {10.5, 20, 13.5, 20, LINE, 10, 20, 14, 20},
        {30, 280, 613, 280, LINE, 30, 280, 613, 280},  // a grid line
        {5, 5, 5, 5, LINE, 5, 5, 5, 5},
        {-5, 3, 3, 3, LINE, -5, 3, 3, 3},
        {3, 470, 3, 900, LINE, 3, 470, 3, 900},
        {33, 300, 613, 5, FILLED, 33, 5, 613, 300},  // the chart box
        {613, 5, 33, 300, FILLED, 33, 5, 613, 300},
        {33, 5, 613, 300, FILLED, 33, 5, 613, 300},
        {-10, -10, 5, 5, FILLED, -10, -10, 5, 5},
        {630, 470, 700, 500, FILLED, 630, 470, 700, 500},
        {33, 300, 613, 5, BOX, 33, 5, 613, 300},
        {613, 300, 33, 5, BOX, 33, 5, 613, 300},
        {-10, -10, 5, 5, BOX, -10, -10, 5, 5},
        {630, 470, 700, 500, BOX, 630, 470, 700, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x1) + ", " + std::to_string(c.y1) + ") - (" +
                     std::to_string(c.x2) + ", " + std::to_string(c.y2) + ") kind " +
                     std::to_string(int(c.kind)));
        surface.clear_screen();
        surface.draw_line(c.x1, c.y1, c.x2, c.y2, 8, c.kind);
        PointSet expected;
        // The expected rectangle includes both ends. A box keeps only its four edges, a filled box
        // or straight line keeps every point, and the result is then clipped to the surface.
        for (int64_t x = c.left; x <= c.right; ++x) {
            for (int64_t y = c.top; y <= c.bottom; ++y) {
                const bool edge = x == c.left || x == c.right || y == c.top || y == c.bottom;
                if ((c.kind != BOX || edge) && on_surface(x, y)) expected.insert({x, y});
            }
        }
        EXPECT_EQ(lit(), expected);
    }
}

TEST_F(SurfaceTest, SlantedLineRunsFromEndToEnd) {
    struct Case {
        double x1, y1, x2, y2;
        int64_t ex1, ey1, ex2, ey2;  // the rounded ends
    };
    const Case cases[] = {
        {0, 0, 5, 5, 0, 0, 5, 5},
        {5, 5, 0, 0, 5, 5, 0, 0},
        {10, 0, 5, 5, 10, 0, 5, 5},
        {10, 10, 12, 20, 10, 10, 12, 20},
        {12, 20, 10, 10, 12, 20, 10, 10},
        {100, 50, 140, 47, 100, 50, 140, 47},
        {10.5, 10.5, 14.5, 14.5, 10, 10, 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + ", " + std::to_string(c.y1) + " - " +
                     std::to_string(c.x2) + ", " + std::to_string(c.y2));
        surface.clear_screen();
        surface.draw_line(c.x1, c.y1, c.x2, c.y2, 8, LineKind::LINE);
        const PointSet points = lit();
        // The line takes one pixel per step along its longer axis. For example, (100,50) to
        // (140,47) has steps = 40 and must light 41 pixels.
        const int64_t dx = c.ex2 - c.ex1, dy = c.ey2 - c.ey1;
        const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        EXPECT_TRUE(points.count({c.ex1, c.ey1}));
        EXPECT_TRUE(points.count({c.ex2, c.ey2}));
        EXPECT_EQ(int64_t(points.size()), steps + 1);
        // Each pixel lies within half a pixel of the ideal line along its minor axis.
        for (auto [x, y] : points) {
            if (std::llabs(dx) >= std::llabs(dy)) {
                // The ideal line is followed along the major axis, and each pixel's minor
                // coordinate may be at most half a pixel from it.
                const double ideal = c.ey1 + double(dy) * double(x - c.ex1) / double(dx);
                EXPECT_LE(std::fabs(double(y) - ideal), 0.5) << x << ", " << y;
            } else {
                const double ideal = c.ex1 + double(dx) * double(y - c.ey1) / double(dy);
                EXPECT_LE(std::fabs(double(x) - ideal), 0.5) << x << ", " << y;
            }
        }
    }
}

TEST_F(SurfaceTest, CircleCentreRoundsHalfAwayFromZero) {
    struct Case {
        double x, y, radius;
        PointSet expected;
    };
    // Ties round away from zero here: 278.5 gives 279 and 2.5 gives 3. At −0.5 the centre becomes
    // −1, and of its radius-1 ring only (0,5) is on the surface. A centre that is not finite draws
    // nothing.
    const Case cases[] = {
        {278.5, 100, 0, {{279, 100}}},
        {10.5, 100, 0, {{11, 100}}},
        {100, 278.5, 0, {{100, 279}}},
        {100, 10.5, 0, {{100, 11}}},
        {2.5, 3.5, 0, {{3, 4}}},
        {100, 100, 0, {{100, 100}}},  // radius 0: the centre pixel alone
        {100, 100, 1, {{99, 100}, {101, 100}, {100, 99}, {100, 101}}},
        {100, 100, -1, {{99, 100}, {101, 100}, {100, 99}, {100, 101}}},
        {-0.5, 5, 1, {{0, 5}}},  // centre at x -1: only its right neighbour is on the surface
        {5, -0.5, 1, {{5, 0}}},
        {-1, 5, 0, {}},
        {NOT_A_NUMBER, 5, 3, {}},
        {5, INF, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " radius " +
                     std::to_string(c.radius));
        surface.clear_screen();
        surface.draw_circle(c.x, c.y, c.radius, 9);
        EXPECT_EQ(lit(), c.expected);
    }
}

TEST_F(SurfaceTest, DotCentrePixelAndRingCentreRoundDifferently) {
    // A chart dot: the centre pixel rounds ties to even, the ring's centre away from zero.
    struct Case {
        double y;
        int64_t pixel_row, ring_row;
    };
    // At y 278.5 the pixel rounds to 278 and the ring centre to 279. The ring's top point (35,278)
    // then coincides with the pixel, so only four points are lit. At 279.5 both round to 280, and
    // the pixel fills the ring's empty centre, giving five points.
    const Case cases[] = {{278.5, 278, 279}, {279.5, 280, 280}, {280, 280, 280}, {4.5, 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        surface.clear_screen();
        surface.set_pixel(35, c.y, 12);
        surface.draw_circle(35, c.y, 1, 12);
        const PointSet expected = {{35, c.pixel_row},
                                   {34, c.ring_row},
                                   {36, c.ring_row},
                                   {35, c.ring_row - 1},
                                   {35, c.ring_row + 1}};
        EXPECT_EQ(lit(), expected);
    }
}

TEST_F(SurfaceTest, WholeRadiusDrawsTheMidpointCircle) {
    struct Case {
        double x, y;
        int64_t radius;
    };
    // A centre at y −1000 with radius 1100 reaches row 100 at x 320, so only the lower arc is on
    // the surface. The million-pixel radius grazes row 240 from below.
    const Case cases[] = {
        {320, 240, 1},           {320, 240, 2},    {320, 240, 3},
        {320, 240, 4},           {320, 240, 5},    {320, 240, 7},
        {320, 240, 10},          {320, 240, 25},   {320, 240, 63},
        {320, 240, 64},          {320, 240, 65},   {320, 240, 100},
        {320, 240, 200},         {320, 240, 1000}, {320, -1000, 1100},
        {320, 1000240, 1000000},  // an arc across the top of the surface
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + " around " + std::to_string(c.x) +
                     ", " + std::to_string(c.y));
        surface.clear_screen();
        surface.draw_circle(c.x, c.y, double(c.radius), 9);
        // The centres in these cases are whole numbers, so truncating them to int64_t gives the
        // same centre the surface uses.
        EXPECT_EQ(lit(), midpoint_circle(int64_t(c.x), int64_t(c.y), c.radius));
    }
    // For radii 2 and 3, ring() is also checked for octant symmetry and for leaving its centre
    // pixel unlit.
    for (int radius : {2, 3}) {
        const PointSet offsets = ring(radius);
        EXPECT_TRUE(symmetric_in_octants(offsets)) << radius;
        EXPECT_FALSE(offsets.count({0, 0})) << radius;
    }
}

TEST_F(SurfaceTest, NegativeRadiusDrawsItsMagnitude) {
    for (double radius : {1.0, 2.0, 3.0, 2.5, 70.0}) {
        // The comparison covers the fractional radius 2.5 as well as whole radii.
        EXPECT_EQ(ring(-radius), ring(radius)) << radius;
    }
}

TEST_F(SurfaceTest, FractionalRadiusDrawsASymmetricRing) {
    for (double radius : {0.25, 0.5, 1.5, 2.5, 3.7, 10.5, 63.5, 64.5, 100.25}) {
        SCOPED_TRACE(radius);
        const PointSet offsets = ring(radius);
        ASSERT_FALSE(offsets.empty());
        EXPECT_TRUE(symmetric_in_octants(offsets));
        // Every lit point lies within one pixel of the true radius.
        for (auto [dx, dy] : offsets) {
            EXPECT_LE(std::fabs(std::hypot(double(dx), double(dy)) - radius), 1.0)
                << dx << ", " << dy;
        }
        // Radii below 1 are only required to be non-empty and symmetric, not closed.
        if (radius >= 1) {
            EXPECT_TRUE(closed_ring(offsets));
        }
    }
}

TEST_F(SurfaceTest, HugeRadiusDrawsOnlyWhatLandsOnTheSurface) {
    // Around the middle of the surface no point of these rings is on it.
    for (double radius : {1e9, -1e9, 1e30, 1e300, INF}) {
        SCOPED_TRACE(radius);
        surface.clear_screen();
        surface.draw_circle(320, 240, radius, 9);
        EXPECT_EQ(lit().size(), 0u);
    }
    // A ring of radius 10^9 whose edge crosses the surface draws a straight-looking arc.
    struct Arc {
        double x, y, radius;
        bool across;  // runs across the surface at row 240, else down it at column 320
    };
    // The first ring's top touches row 240, and the second ring's rightmost point touches column
    // 320. Over 320 pixels either side the curve departs from the line by only 320² / (2 × 10⁹),
    // about 0.00005 of a pixel.
    const Arc arcs[] = {{320, 1e9 + 240, 1e9, true}, {-1e9, 240, 1e9 + 320, false}};
    for (const Arc& a : arcs) {
        SCOPED_TRACE(std::to_string(a.x) + ", " + std::to_string(a.y));
        surface.clear_screen();
        surface.draw_circle(a.x, a.y, a.radius, 9);
        const PointSet points = lit();
        // At least one pixel per column (or row) shows the arc runs the full width (or height).
        // The upper bound shows the arc is not drawn many times over.
        EXPECT_GE(points.size(), size_t(a.across ? SCREEN_WIDTH : SCREEN_HEIGHT));
        EXPECT_LE(points.size(), 4000u);
        for (auto [x, y] : points) EXPECT_LE(std::llabs(a.across ? y - 240 : x - 320), 1);
    }
}

TEST_F(SurfaceTest, RingPartlyOffTheSurfaceIsClipped) {
    struct Case {
        double x, y;
        int64_t cx, cy;  // the rounded centre
    };
    const Case cases[] = {{-2, 100, -2, 100},      {638, 100, 638, 100}, {100, -2, 100, -2},
                          {100, 478, 100, 478},    {-3, -3, -3, -3},     {642, 100, 642, 100},
                          {641.5, 479.5, 642, 480}};
    for (double radius : {3.0, 10.0, 2.5}) {
        // The unclipped ring is taken once per radius from ring(), which clears and draws it at
        // (320, 240), and then shifted to each centre and clipped to give the expected points.
        const PointSet offsets = ring(radius);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " radius " +
                         std::to_string(radius));
            surface.clear_screen();
            surface.draw_circle(c.x, c.y, radius, 9);
            PointSet expected;
            for (auto [dx, dy] : offsets)
                if (on_surface(c.cx + dx, c.cy + dy)) expected.insert({c.cx + dx, c.cy + dy});
            EXPECT_EQ(lit(), expected);
        }
    }
}

}  // namespace
}  // namespace screen
