// Printing: the cursor's moves, the fit test, control bytes, new rows and scrolling.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/screen/surface.h"

namespace screen {

namespace {
constexpr int TAB_WIDTH = 8;
constexpr double PAUSE_SECONDS = 0.25;
}  // namespace

void Surface::locate_cursor(int row, int column) {
    begin_drawing();
    cursor_.place(row, column);
}

void Surface::wrap_before_print(std::string_view text) {
    begin_drawing();
    if (cursor_.needs_new_row(text.size())) new_row();
}

void Surface::scroll() {
    constexpr size_t ROW_BYTES = static_cast<size_t>(SCREEN_WIDTH) * CELL_HEIGHT;
    constexpr int MOVED = LAST_SCROLLING_ROW - 1;
    // The read-outs not formed yet are formed, so that only codes, colours and pending cells
    // move; scrolling is rare, and leaves no owned cell.
    readouts_.form_all(cells_);
    uint8_t* base = pixels_.data();
    std::memmove(base, base + ROW_BYTES, ROW_BYTES * MOVED);
    std::memset(base + ROW_BYTES * MOVED, 0, ROW_BYTES);
    // A pending cell moves up with the pixels of its cell, and those of the cleared row go.
    cells_.scroll(MOVED);
    pending_.scroll(MOVED);
    touch();
}

void Surface::new_row() {
    if (cursor_.row >= LAST_SCROLLING_ROW) {
        scroll();
        cursor_.row = LAST_SCROLLING_ROW;
    } else {
        ++cursor_.row;
    }
    cursor_.column = 1;
}

void Surface::put_char(uint8_t code) {
    if (cursor_.column > TEXT_COLUMNS) new_row();
    put_run(&code, 1);
}

namespace {
// The bytes that act as controls when printed.
struct ControlTable {
    bool is_control[256] = {};
    ControlTable() {
        for (int c : {7, 9, 11, 12, 28, 29, 30, 31}) is_control[c] = true;
    }
};
const ControlTable CONTROLS;
}  // namespace

void Surface::print_string(std::string_view text) {
    begin_drawing();
    print_at_cursor(text);
}

void Surface::print_placed(int row, int column, std::string_view text) {
    cursor_.place(row, column);
    print_at_cursor(text);
}

void Surface::print_cleared_item_by_item(int row, int column, int width, std::string_view prefix,
                                         std::string_view text) {
    const std::string blanks(static_cast<size_t>(std::max(width, 0)), ' ');
    place_and_print(row, column, true, blanks);
    place_and_print(row, column, true, prefix);
    place_and_print(0, 0, true, text);
}

void Surface::print_controls(std::string_view text) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const uint8_t c = bytes[i];
        if (!CONTROLS.is_control[c]) {
            // A run of characters up to the next control byte or the end of the row.
            if (cursor_.column > TEXT_COLUMNS) new_row();
            const size_t room =
                std::min(static_cast<size_t>(TEXT_COLUMNS - cursor_.column + 1), size - i);
            size_t run = 1;
            // Eight bytes at a time while none is below 32, where all the control bytes lie.
            while (run + 8 <= room) {
                uint64_t chunk;
                std::memcpy(&chunk, bytes + i + run, 8);
                if ((chunk - 0x2020202020202020ULL) & ~chunk & 0x8080808080808080ULL) break;
                run += 8;
            }
            while (run < room && !CONTROLS.is_control[bytes[i + run]]) ++run;
            put_run(bytes + i, static_cast<int>(run));
            i += run;
            continue;
        }
        ++i;
        switch (c) {
        case 7:  // bell: a short pause, with the surface free for the presenter meanwhile
            hand_over_.hand_over();
            backend_.wait(PAUSE_SECONDS);
            begin_drawing();
            break;
        case 9:
            do put_char(' ');
            while ((cursor_.column - 1) % TAB_WIDTH != 0);
            break;
        case 11:
            cursor_.row = 1;
            cursor_.column = 1;
            break;
        case 12:
            clear_and_home();
            break;
        case 28:
            if (cursor_.column < TEXT_COLUMNS) ++cursor_.column;
            break;
        case 29:
            cursor_.column = std::min(cursor_.column, TEXT_COLUMNS);
            if (cursor_.column > 1) --cursor_.column;
            break;
        case 30:
            if (cursor_.row > 1) --cursor_.row;
            break;
        case 31:
            if (cursor_.row < LAST_SCROLLING_ROW) ++cursor_.row;
            break;
        }
    }
    touch();
}

}  // namespace screen
