// Forming the text of kept read-outs.
#include "platform/screen/deferred_readouts.h"

#include <string>

namespace screen {

void DeferredReadouts::form(int row, int first, TextCells& cells) {
    const DeferredPrint& print = prints_[row][first];
    uint8_t* owner = owner_[row];
    const uint8_t tag = static_cast<uint8_t>(first + 1);
    const int end = first + print.size;
    int shown = 0;
    for (int column = first; column < end; ++column) shown += owner[column] == tag;
    if (shown == 0) return;
    const std::string_view mask(print.mask, print.size);
    // The value was checked when it was printed: it fits, so the text has the mask's length
    // and cannot raise.
    std::string text;
    switch (print.kind) {
    case MaskedKind::INTEGER: text = print_using_integer(mask, print.integer); break;
    case MaskedKind::SINGLE: text = print_using_single(mask, print.single); break;
    case MaskedKind::EXTENDED: text = print_using_extended(mask, print.extended); break;
    case MaskedKind::SCALED:
        text = print_using_extended(mask, scaled_value(print.integer, print.shift));
        break;
    }
    // Its cells stay pending: their pixels are drawn when needed, as any printed character's.
    for (int column = first; column < end; ++column) {
        if (owner[column] != tag) continue;
        cells.codes[row][column] = static_cast<uint8_t>(text[static_cast<size_t>(column - first)]);
        cells.colours[row][column] = print.colour;
        owner[column] = 0;
    }
}

void DeferredReadouts::form_in(int row, int first, int last, TextCells& cells) {
    const uint8_t* owner = owner_[row];
    for (int column = first; column <= last; ++column)
        if (owner[column] != 0) form(row, owner[column] - 1, cells);
}

void DeferredReadouts::form_all(TextCells& cells) {
    for (uint32_t rows = owned_rows_; rows != 0; rows &= rows - 1)
        form_in(__builtin_ctz(rows), 0, TEXT_COLUMNS - 1, cells);
    owned_rows_ = 0;
}

}  // namespace screen
