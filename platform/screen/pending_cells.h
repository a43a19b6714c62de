// Deferred cells: the printed characters whose pixels are not drawn yet. A character repaints
// its whole cell, so a cell is drawn only when something reads or draws over its pixels, and a
// cell printed over twice is drawn once; the surface is the same as if each had been drawn at
// once.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/screen/constants.h"
#include "platform/screen/row_bits.h"

namespace screen {

// Builds without NDEBUG (debug, sanitized and fuzzing builds) check that no pixel is ever drawn
// into a cell whose printed character is still pending: every drawing call must first draw the
// pending cells under what it covers, and is held to it at every pixel written.
#ifndef NDEBUG
inline constexpr bool SURFACE_CHECKS = true;
#else
inline constexpr bool SURFACE_CHECKS = false;
#endif

// One text row's cells that are printed but not yet drawn, a bit per column.
struct PendingRow {
    uint64_t low = 0;   // columns 1 to 64
    uint64_t high = 0;  // columns 65 to 80
    bool any() const { return (low | high) != 0; }
};

// Rows and columns are 0-based.
class PendingCells {
public:
    [[gnu::always_inline]] void mark(int row, ColumnBits columns) {
        rows_[row].low |= columns.low;
        rows_[row].high |= columns.high;
        any_ = true;
    }
    // False: no row has a pending cell. True may still mean none.
    bool any() const { return any_; }
    const PendingRow* rows() const { return rows_; }
    // The pending cells of `row` among `columns`, which are no longer pending.
    ColumnBits take(int row, ColumnBits columns) {
        PendingRow& pending = rows_[row];
        const ColumnBits taken{pending.low & columns.low, pending.high & columns.high};
        pending.low &= ~taken.low;
        pending.high &= ~taken.high;
        return taken;
    }
    // Once every row's cells have been taken.
    void none_left() { any_ = false; }
    void clear() {
        for (PendingRow& row : rows_) row = {};
        any_ = false;
    }
    // Rows 1 to `moved` up by one, the cells of row `moved` no longer pending: a pending cell
    // moves up with the pixels of its cell.
    void scroll(int moved) {
        std::memmove(&rows_[0], &rows_[1], sizeof rows_[0] * static_cast<size_t>(moved));
        rows_[moved] = {};
    }
    // The check of SURFACE_CHECKS for pixels x1 to x2 of pixel row y, all on the surface: ends
    // the program when one of their cells still has a pending character.
    void expect_drawn(int64_t x1, int64_t x2, int64_t y) const;

private:
    PendingRow rows_[TEXT_ROWS];
    bool any_ = false;
};

}  // namespace screen
