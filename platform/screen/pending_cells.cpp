// Drawing the pending cells when something reads or draws over their pixels.
#include "platform/screen/pending_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/screen/surface.h"

namespace screen {

void PendingCells::expect_drawn(int64_t x1, int64_t x2, int64_t y) const {
    const PendingRow& pending = rows_[y / CELL_HEIGHT];
    if (!pending.any()) return;
    for (int64_t column = x1 / CELL_WIDTH; column <= x2 / CELL_WIDTH; ++column) {
        // Columns 0 to 63 sit in `low`, the rest in `high`: column 70 tests bit 6 of `high`.
        const uint64_t bits = column < 64 ? pending.low >> column : pending.high >> (column - 64);
        if ((bits & 1) == 0) continue;
        // The cell is reported 1-based, and the program ends at the first pending cell found.
        std::fprintf(stderr,
                     "surface: pixel row %lld, columns %lld to %lld drawn into text cell "
                     "(%lld, %lld), whose character is still pending\n",
                     static_cast<long long>(y), static_cast<long long>(x1),
                     static_cast<long long>(x2), static_cast<long long>(y / CELL_HEIGHT + 1),
                     static_cast<long long>(column + 1));
        std::abort();
    }
}

// The row's read-outs are formed first, before its pending bits in first to last are taken and
// drawn.
void Surface::flush_row(int row, int first, int last) const {
    if (readouts_.owns_in(row)) readouts_.form_in(row, first, last, cells_);
    const ColumnBits taken = pending_.take(row, column_bits(first, last));
    // `low &= low - 1` clears the lowest set bit and ctz gives its column: low = 0b1010 draws
    // column 1, then column 3.
    for (uint64_t low = taken.low; low != 0; low &= low - 1)
        cells_.draw(row, __builtin_ctzll(low), pixels_.data());
    for (uint64_t high = taken.high; high != 0; high &= high - 1)
        cells_.draw(row, 64 + __builtin_ctzll(high), pixels_.data());
}

void Surface::flush_pixels(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    if (!pending_.any()) return;
    // Corners may come in either order; after the swaps each range is clamped to the surface.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, SCREEN_WIDTH - 1);
    y2 = std::min<int64_t>(y2, SCREEN_HEIGHT - 1);
    // A rectangle wholly off the surface ends here: x1 = -10, x2 = -3 clamps to 0 and -3.
    if (x1 > x2 || y1 > y2) return;
    for (int64_t row = y1 / CELL_HEIGHT; row <= y2 / CELL_HEIGHT; ++row)
        if (pending_.rows()[row].any())
            flush_row(static_cast<int>(row), static_cast<int>(x1 / CELL_WIDTH),
                      static_cast<int>(x2 / CELL_WIDTH));
}

void Surface::flush_all() const {
    if (!pending_.any()) return;
    for (int row = 0; row < TEXT_ROWS; ++row)
        if (pending_.rows()[row].any()) flush_row(row, 0, TEXT_COLUMNS - 1);
    // Only once every row has been flushed is `any_` cleared, since it may be true with no pending
    // bit left.
    pending_.none_left();
}

void Surface::draw_cells_at_once(int row, int first, int count) {
    for (int column = first; column < first + count; ++column)
        cells_.draw(row, column, pixels_.data());
}

}  // namespace screen
