// The drawing surface: 640 x 480 attributes, the palette, the text cursor, text and drawing.
//
// Its parts, each in a file of its own:
// - hand_over.h: how the routine's thread and the window's presenter share it (and Pause);
//   hand_over.cpp the surface's side of that: offering and taking pictures.
// - text_grid.h: the characters printed in the 80 x 30 cells, and the cursor; printing.cpp
//   the prints, controls, wraps and scrolling.
// - pending_cells.h: the printed cells not drawn yet, drawn only when something reads or
//   draws over their pixels.
// - deferred_readouts.h: masked read-outs kept as mask and value until their text is needed.
// - drawing.cpp and rings.h: pixels, lines, boxes, rings and dots.
// - plot_column.h: a plotted frame's column, whose usual dot is stamped inline.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen/backend.h"
#include "platform/screen/constants.h"
#include "platform/screen/deferred_readouts.h"
#include "platform/screen/hand_over.h"
#include "platform/screen/masked.h"
#include "platform/screen/palette.h"
#include "platform/screen/pending_cells.h"
#include "platform/screen/row_bits.h"
#include "platform/screen/text_grid.h"

namespace screen {

enum class LineKind { LINE, BOX, FILLED_BOX };

using Pixels = std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>;

class PlotColumn;
struct RingOffsets;

class Surface {
public:
    explicit Surface(Backend& backend);
    ~Surface() { hand_over(); }

    // ---- The hand-over and Pause (see hand_over.h) ------------------------------------------

    // The routine's side: lets the presenter copy the surface itself until the next drawing
    // call. Called before anything that may block.
    void hand_over() const { hand_over_.hand_over(); }
    // From the window's thread: at its next check (a drawing call or pause_point) the routine
    // hands the surface over and runs `wait` (set before the routine starts), which returns
    // once it is resumed.
    void call_for_pause() const { hand_over_.call_for_pause(); }
    void set_pause_wait(std::function<void()> wait) { pause_wait_ = std::move(wait); }
    // The routine's checks that are not drawing calls (a step, a wait, a file operation):
    // answers a call for a pause, at the cost of a drawing call's look at the calls.
    void pause_point() const {
        if (hand_over_.pause_called()) [[unlikely]]
            take_pause();
    }
    // The presenter's side, from any thread, never blocking: takes the newest picture newer
    // than `generation` (a copy of the surface itself when it is handed over, else the last
    // one offered, whose buffer is exchanged with `pixels` rather than copied) and updates
    // `generation`. Returns false, changing nothing, when there is none; a routine that keeps
    // the surface is then asked for one.
    bool take_picture(std::unique_ptr<Pixels>& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette,
                      uint64_t& generation) const;
    uint64_t generation() const { return generation_.load(std::memory_order_relaxed); }
    // A test's observer, run inside every offer of a picture while the offered slot is being
    // written, so that a test can hold the routine there. The programs leave it empty.
    std::function<void()> while_offering;

    // ---- The screen -------------------------------------------------------------------------

    // The 640 x 480 16-colour mode: the start palette, foreground 15, then cleared.
    void set_screen_mode();
    // Every pixel in attribute 0, the cursor at row 1, column 1.
    void clear_screen();
    void set_palette_entry(int attribute, int64_t value);

    // ---- Text -------------------------------------------------------------------------------

    // The foreground of later prints; the cell background is always attribute 0.
    void set_color(int attribute) {
        begin_drawing();
        cursor_.set_colour(attribute);
    }
    // 1-based row and column; cancels a wrap left pending at column 80.
    void locate_cursor(int row, int column);
    // Starts a new row first when the cursor is not in column 1 and `text` would not fit in
    // the rest of the row.
    void wrap_before_print(std::string_view text);
    // Prints at the cursor, without a line end; control bytes act as controls.
    void print_string(std::string_view text);
    // The three above in one call: place the cursor (unless `row` is 0), the fit test when
    // `wrap` is set, then the print. Inline, so that a caller's fixed place and text settle
    // most of the usual case, a plain text that fits in the rest of its row, when it is
    // compiled.
    [[gnu::always_inline]] void print_text(int row, int column, bool wrap, std::string_view text) {
        begin_drawing();
        place_and_print(row, column, wrap, text);
    }
    // A row's field cleared and written in one call: the same as set_color(colour), then
    // print_text(row, column, true, `width` blanks), print_text(row, column, true, prefix) and
    // print_text(0, 0, true, text). When both texts are plain and fit in the field, the
    // field's cells are written once: what shows is the prefix, the text and the rest of the
    // blanks, and no fit test can start a new row. Inline for the same reason as print_text.
    [[gnu::always_inline]] void print_cleared(int row, int column, int width, int colour,
                                              std::string_view prefix, std::string_view text) {
        begin_drawing();
        cursor_.set_colour(colour);
        row = std::clamp(row, 1, TEXT_ROWS);
        column = std::clamp(column, 1, TEXT_COLUMNS);
        const size_t used = prefix.size() + text.size();
        if (deferred_ && width >= 1 && column + width - 1 <= TEXT_COLUMNS &&
            used <= static_cast<size_t>(width) &&
            !any_below_32(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()) &&
            !any_below_32(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
            [[likely]] {
            const int r = row - 1, first = column - 1;
            const size_t cells = static_cast<size_t>(width);
            readouts_.release(r, first, cells);
            cells_.put_field(r, first, cells, prefix, text, cursor_.foreground);
            pending_.mark(r, column_bits(first, first + width - 1));
            cursor_.row = row;
            cursor_.column = column + static_cast<int>(used);
            touch();
            return;
        }
        print_cleared_item_by_item(row, column, width, prefix, text);
    }

    // A masked read-out in one call: the text that print_using_integer, print_using_single or
    // print_using_extended makes of `value` by the place's mask, placed at its row and column
    // and printed without the fit test. The same surface, cursor and error as forming the text
    // and printing it; a value that cannot be formatted raises before anything is printed.
    // When the text surely keeps the mask's length and fits in its row, it is kept as mask and
    // value (see deferred_readouts.h). Inline: a panel prints nine of them a line.
    [[gnu::always_inline]] void print_masked_integer(const ReadoutPlace& place, int64_t value) {
        print_masked<MaskedKind::INTEGER>(place, value, print_using_integer);
    }
    [[gnu::always_inline]] void print_masked_single(const ReadoutPlace& place, float value) {
        print_masked<MaskedKind::SINGLE>(place, value, print_using_single);
    }
    [[gnu::always_inline]] void print_masked_extended(const ReadoutPlace& place,
                                                      long double value) {
        print_masked<MaskedKind::EXTENDED>(place, value, print_using_extended);
    }
    // print_masked_extended of `product` / 2^`shift` (shift 0 to 62), a value that extended
    // precision holds exactly; its fit is tested on the whole product, so that a read-out of a
    // scaled count needs no extended arithmetic until its text is formed.
    [[gnu::always_inline]] void print_masked_scaled(const ReadoutPlace& place, int64_t product,
                                                    int shift) {
        begin_drawing();
        const FitRange& fit = place.mask().fit();
        // The bounds are whole: the value lies within them when its floor is not below the
        // lowest and its ceiling not above the highest.
        const int64_t floor = product >> shift;
        const int64_t ceiling = floor + ((product & ((int64_t{1} << shift) - 1)) != 0);
        if (deferred_ && place.kept() && floor >= fit.lowest_integer &&
            ceiling <= fit.highest_integer) {
            DeferredPrint& print = keep_masked(place);
            print.kind = MaskedKind::SCALED;
            print.integer = product;
            print.shift = static_cast<uint8_t>(shift);
            return;
        }
        print_placed(place.row(), place.column(),
                     print_using_extended(place.mask().text(), scaled_value(product, shift)));
    }
    // Read-outs of singles, each in its own colour, in one drawing call: the same as
    // set_color(colours[n]) then print_masked_single(places[n], values[n]) for n = 0, 1, ...,
    // when every one of them would be kept (its mask kept at its place, its value surely
    // fitting), so that none can fail. Returns false, having changed nothing, when any one
    // would not; the caller then prints them one at a time.
    template <size_t N>
    [[gnu::always_inline]] bool keep_masked_singles(const std::array<ReadoutPlace, N>& places,
                                                    const int (&colours)[N],
                                                    const float (&values)[N]) {
        begin_drawing();
        // Every test is made, with no branch between them (the bitwise AND of their values as
        // whole numbers): all of them cost less than the jumps of stopping at the first that
        // fails, which is seldom.
        bool all = deferred_;
#pragma GCC unroll 8
        for (size_t n = 0; n < N; ++n)
            all &= int{places[n].kept()} & int{places[n].mask().fit().holds(values[n])};
        if (!all) return false;
#pragma GCC unroll 8
        for (size_t n = 0; n < N; ++n) {
            cursor_.set_colour(colours[n]);
            DeferredPrint& print = keep_masked(places[n]);
            print.kind = MaskedKind::SINGLE;
            print.single = values[n];
        }
        return true;
    }

    // ---- Drawing (drawing.cpp) --------------------------------------------------------------

    // Coordinates are rounded to the nearest pixel, ties to even; off-surface points are left out.
    void set_pixel(double x, double y, int attribute);
    void draw_line(double x1, double y1, double x2, double y2, int attribute, LineKind kind);
    // The centre is rounded half away from zero; the radius is taken by its magnitude and may
    // have a fraction; a radius of 0 is the centre pixel.
    void draw_circle(double x, double y, double radius, int attribute);
    // A plotted dot in one call: the centre pixel, the ring of `dot_radius`, then the rings of
    // radius 1 and 2 when `dot_radius` is above 1 and above 2.
    void draw_dot(double x, double y, double dot_radius, int attribute);
    // A plotted frame's column of dots, pixels and switch marks at `x` (see plot_column.h).
    using PlotColumn = screen::PlotColumn;
    PlotColumn plot_column(double x, double dot_radius);

    // ---- Reads, for tests and the presenter -------------------------------------------------

    int pixel(int x, int y) const;
    Rgb rgb(int attribute) const;
    int cursor_row() const { return cursor_.row; }
    int cursor_column() const { return std::min(cursor_.column, TEXT_COLUMNS); }
    bool wrap_pending() const { return cursor_.column > TEXT_COLUMNS; }
    int color() const { return cursor_.foreground; }
    // The pixels, with every printed character drawn.
    const Pixels& pixels() const;

    // Printed characters are kept as cells and turned into pixels only when something reads or
    // draws over their pixels, and masked read-outs are kept as mask and value until their
    // text is needed; the surface is the same as if each had been drawn at once. Tests switch
    // this off to compare with forming and drawing at once.
    void set_deferred_text(bool deferred);

private:
    friend class screen::PlotColumn;

    // At the start of every drawing call, and of every read of the surface on the routine's
    // side.
    void begin_drawing() const {
        if (const unsigned calls = hand_over_.begin_drawing()) [[unlikely]]
            answer_calls(calls);
    }
    // Only the routine changes it, so no read-modify-write is needed.
    void touch() {
        generation_.store(generation_.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
    }

    // hand_over.cpp
    void answer_calls(unsigned calls) const;
    // Takes a call for a pause, if there still is one, and waits with the surface handed over.
    void take_pause() const;
    void offer_picture() const;
    // The picture as it stands, every pending character drawn.
    void copy_picture(Pixels& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette) const;

    // surface.cpp: every pixel in attribute 0, no pending cell or kept read-out, the cursor at
    // home.
    void clear_and_home();

    // printing.cpp and the inline prints: rows and columns of cells are 0-based, the cursor's
    // 1-based.

    // Characters at the cursor, all within the rest of its row.
    [[gnu::always_inline]] void put_run(const uint8_t* codes, int count) {
        const int row = cursor_.row - 1, first = cursor_.column - 1;
        const ColumnBits bits = column_bits(first, first + count - 1);
        // The cells a kept read-out still owns become this print's.
        readouts_.release(row, first, static_cast<size_t>(count));
        cells_.put(row, first, codes, static_cast<size_t>(count), cursor_.foreground);
        cursor_.column += count;
        if (!deferred_) {
            draw_cells_at_once(row, first, count);
            return;
        }
        // A character repaints its whole cell, so a cell printed over twice is drawn once.
        pending_.mark(row, bits);
    }
    void draw_cells_at_once(int row, int first, int count);
    // Nearly every text holds no byte below 32 and fits in the rest of its row: one run.
    [[gnu::always_inline]] void print_at_cursor(std::string_view text) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const size_t size = text.size();
        if (size != 0 && cursor_.column + static_cast<int64_t>(size) - 1 <= TEXT_COLUMNS &&
            !any_below_32(bytes, size)) [[likely]] {
            put_run(bytes, static_cast<int>(size));
            touch();
            return;
        }
        print_controls(text);
    }
    // The general print: runs, wraps and control bytes.
    void print_controls(std::string_view text);
    [[gnu::always_inline]] void place_and_print(int row, int column, bool wrap,
                                                std::string_view text) {
        if (row != 0) cursor_.place(row, column);
        if (wrap && cursor_.needs_new_row(text.size())) [[unlikely]]
            new_row();
        print_at_cursor(text);
    }
    void print_placed(int row, int column, std::string_view text);
    // print_cleared's general case, item by item; apart, so that the usual case stays small.
    [[gnu::noinline]] void print_cleared_item_by_item(int row, int column, int width,
                                                      std::string_view prefix,
                                                      std::string_view text);
    void new_row();
    void scroll();
    void put_char(uint8_t code);

    // The masked read-outs of a value of their own type: kept when it surely fits, else
    // formed by `form` (first: a value that cannot be formatted raises before the cursor
    // moves) and printed.
    template <MaskedKind KIND, typename Value>
    [[gnu::always_inline]] void print_masked(const ReadoutPlace& place, Value value,
                                             std::string (*form)(std::string_view, Value)) {
        begin_drawing();
        if (deferred_ && place.kept() && place.mask().fit().holds(value)) {
            DeferredPrint& print = keep_masked(place);
            print.kind = KIND;
            if constexpr (KIND == MaskedKind::INTEGER) print.integer = value;
            else if constexpr (KIND == MaskedKind::SINGLE) print.single = value;
            else print.extended = value;
            return;
        }
        print_placed(place.row(), place.column(), form(place.mask().text(), value));
    }
    // Keeps a read-out at a kept place and places the cursor after it: returns the print, for
    // the caller to store the value. Its cells' pixels are stale as well, so they are pending:
    // every read of them forms the text first.
    [[gnu::always_inline]] DeferredPrint& keep_masked(const ReadoutPlace& place) {
        // Read before the stores, which might reach the place for all the compiler knows.
        const int row = place.row(), column = place.column(), length = place.length();
        DeferredPrint& print = readouts_.keep(place, cursor_.foreground, cells_);
        pending_.mark(row - 1, place.columns());
        cursor_.row = row;
        cursor_.column = column + length;
        touch();
        return print;
    }

    // pending_cells.cpp: rows and columns are 0-based. Draws the pending cells of `row` in
    // columns `first` to `last`, forming the kept read-outs among them first.
    void flush_row(int row, int first, int last) const;
    // Draws the pending cells that the pixel rectangle touches (corners in either order,
    // clipped to the surface).
    void flush_pixels(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
    void flush_all() const;

    // drawing.cpp
    void plot(int64_t x, int64_t y, uint8_t attribute);
    void span(int64_t x1, int64_t x2, int64_t y, uint8_t attribute);
    // Draws the pending cells that the ring can touch, then the ring.
    void ring(int64_t cx, int64_t cy, double radius, uint8_t attribute);
    // The pixels of `ring` around (cx, cy), all of whose cells the caller has drawn.
    void offsets(int64_t cx, int64_t cy, const RingOffsets& ring, uint8_t attribute);
    // draw_dot within a drawing call already begun.
    void dot(double x, double y, double dot_radius, uint8_t attribute);

    // A picture offered to the presenter; generation 0 once the presenter has taken it.
    struct Picture {
        std::unique_ptr<Pixels> pixels = std::make_unique<Pixels>();
        std::array<Rgb, ATTRIBUTE_COUNT> palette{};
        uint64_t generation = 0;
    };

    Backend& backend_;
    mutable SurfaceHandOver hand_over_;
    std::atomic<uint64_t> generation_{1};
    mutable Picture offered_;  // under the hand-over's offered lock
    std::function<void()> pause_wait_;
    // Mutable: drawing the pending cells changes no visible state.
    mutable Pixels pixels_{};
    // Mutable: forming a kept read-out's text changes no visible state.
    mutable TextCells cells_;
    mutable PendingCells pending_;
    mutable DeferredReadouts readouts_;
    bool deferred_ = true;
    Palette palette_;
    TextCursor cursor_;
    // The dot radius of the last plotted column, and whether its dots are stamped inline; a
    // radius of 0 draws the centre pixel alone, which is not the stamp.
    struct StampedRadius {
        uint64_t radius_bits;  // the radius as given, so that NaN finds its entry too
        bool stamped;
    };
    StampedRadius stamped_radius_{0, false};
};

}  // namespace screen

#include "platform/screen/plot_column.h"
