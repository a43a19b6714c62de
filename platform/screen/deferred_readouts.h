// Deferred read-outs: masked read-outs kept as mask and value, their text formed only when
// their cells are read or drawn, or only partly printed over. A read-out that the next line's
// covers completely is never formed at all.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/screen/constants.h"
#include "platform/screen/masked.h"
#include "platform/screen/row_bits.h"
#include "platform/screen/text_grid.h"

namespace screen {

// A read-out's place and mask, settled once for every line that prints it there: the row and
// column brought within the grid, and whether the read-out may be kept as mask and value
// there (a keepable mask whose text fits in the rest of the row).
class ReadoutPlace {
public:
    ReadoutPlace(int row, int column, const Mask& mask)
        : mask_(mask),
          row_(row < 1 ? 1 : row > TEXT_ROWS ? TEXT_ROWS : row),
          column_(column < 1 ? 1 : column > TEXT_COLUMNS ? TEXT_COLUMNS : column),
          length_(static_cast<int>(mask.text().size())),
          kept_(mask.keepable() && column_ + length_ - 1 <= TEXT_COLUMNS),
          columns_(kept_ ? column_bits(column_ - 1, column_ + length_ - 2) : ColumnBits{0, 0}),
          cell_((row_ - 1) * TEXT_COLUMNS + column_ - 1) {}
    ReadoutPlace(int row, int column, std::string_view mask)
        : ReadoutPlace(row, column, Mask(mask)) {}

    const Mask& mask() const { return mask_; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool kept() const { return kept_; }
    // The cells its text covers: as many as the mask has characters, in row bits when kept.
    int length() const { return length_; }
    ColumnBits columns() const { return columns_; }

private:
    friend class DeferredReadouts;
    Mask mask_;
    int row_, column_, length_;
    bool kept_;
    ColumnBits columns_;
    int cell_;  // the first cell's index, row by row from 0
};

// `product` / 2^`shift`, exact in extended precision for shifts 0 to 62.
inline long double scaled_value(int64_t product, int shift) {
    return std::ldexp(static_cast<long double>(product), -shift);
}

enum class MaskedKind : uint8_t { INTEGER, SINGLE, EXTENDED, SCALED };

// A masked read-out whose text is not formed yet, kept at the cell where it starts. The cells
// it still owns have stale codes and colours, and pending pixels, until it is formed.
struct DeferredPrint {
    union {
        long double extended;
        int64_t integer;
        float single;
    };
    alignas(8) char mask[Mask::KEPT_SIZE];
    MaskedKind kind;
    uint8_t colour;
    uint8_t size;   // the mask's length, which its text keeps
    uint8_t shift;  // SCALED: the value is `integer` / 2^shift
};

// The kept read-outs, and which cells each still shows. Rows and columns are 0-based; forming
// a read-out writes its text into the cells it still owns.
class DeferredReadouts {
public:
    // Keeps a read-out at `place` (a kept place) in `colour`, its cells its own: returns the
    // print, for the caller to store the value and its kind. The colour is taken by reference
    // and read where it is stored, so that it takes no register across the stores before.
    [[gnu::always_inline]] DeferredPrint& keep(const ReadoutPlace& place, const uint8_t& colour,
                                               TextCells& cells) {
        const int r = place.row_ - 1, first = place.column_ - 1, length = place.length_;
        DeferredPrint& print = (&prints_[0][0])[place.cell_];
        // Nearly always the read-out replaces the one printed at the same place for the line
        // before. A longer one kept there still owns cells past this one's end: they show its
        // text, which is formed before its place is taken.
        if (((owned_rows_ >> r) & 1) && print.size > length) form(r, first, cells);
        fill_short(&owner_[0][0] + place.cell_, static_cast<uint8_t>(first + 1),
                   static_cast<size_t>(length));
        owned_rows_ |= uint32_t{1} << r;
        print.colour = colour;
        print.size = static_cast<uint8_t>(length);
        std::memcpy(print.mask, place.mask_.kept_bytes(), Mask::KEPT_SIZE);
        return print;
    }
    // `count` cells from (row, first) on are printed over: they are no longer a read-out's.
    [[gnu::always_inline]] void release(int row, int first, size_t count) {
        if ((owned_rows_ >> row) & 1) fill_cells(&owner_[row][first], 0, count);
    }
    bool owns_in(int row) const { return (owned_rows_ >> row) & 1; }
    // Forms every read-out of `row` that owns a cell in columns `first` to `last`.
    void form_in(int row, int first, int last, TextCells& cells);
    // Forms every read-out on the surface: none is kept after.
    void form_all(TextCells& cells);
    // Drops every read-out unformed, as when its cells are cleared.
    void drop_all() {
        if (owned_rows_ != 0) std::memset(owner_, 0, sizeof owner_);
        owned_rows_ = 0;
    }

private:
    // Forms the text of the read-out that starts at (row, first) into the cells it still owns.
    void form(int row, int first, TextCells& cells);

    // For each cell, the read-out whose text it still shows (its first column + 1), or 0: a
    // later print over the cell takes it. Rows where a cell may be owned, a bit each.
    uint8_t owner_[TEXT_ROWS][TEXT_COLUMNS] = {};
    uint32_t owned_rows_ = 0;
    // The read-outs, by the cell where each starts.
    DeferredPrint prints_[TEXT_ROWS][TEXT_COLUMNS] = {};
};

}  // namespace screen
