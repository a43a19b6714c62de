// The drawing surface: 640 x 480 attributes, the palette, the text cursor, text and drawing.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/screen/backend.h"
#include "platform/screen/constants.h"
#include "platform/screen/masked.h"
#include "platform/screen/palette.h"
#include "platform/screen/hand_over.h"
#include "platform/screen/row_bits.h"

namespace screen {

enum class LineKind { LINE, BOX, FILLED_BOX };

// Builds without NDEBUG (debug, sanitized and fuzzing builds) check that no pixel is ever drawn
// into a cell whose printed character is still pending: every drawing call must first draw the
// pending cells under what it covers, and a caller that says it has (`flushed`) is held to it
// at every pixel written.
#ifndef NDEBUG
inline constexpr bool SURFACE_CHECKS = true;
#else
inline constexpr bool SURFACE_CHECKS = false;
#endif

using Pixels = std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>;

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
    ReadoutPlace(int row, int column, std::string_view mask) : ReadoutPlace(row, column, Mask(mask)) {}

    const Mask& mask() const { return mask_; }
    int row() const { return row_; }
    int column() const { return column_; }
    bool kept() const { return kept_; }

private:
    friend class Surface;
    Mask mask_;
    int row_, column_, length_;
    bool kept_;
    ColumnBits columns_;
    int cell_;  // the first cell's index, row by row from 0
};

class Surface {
public:
    explicit Surface(Backend& backend);
    ~Surface() { hand_over(); }

    // The routine's side of the hand-over (see hand_over.h): lets the presenter copy the
    // surface itself until the next drawing call. Called before anything that may block.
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
    // A test's observer, run inside every offer of a picture while the offered slot is being
    // written, so that a test can hold the routine there. The programs leave it empty.
    std::function<void()> while_offering;

    // The 640 x 480 16-colour mode: the start palette, foreground 15, then cleared.
    void set_screen_mode();
    // Every pixel in attribute 0, the cursor at row 1, column 1.
    void clear_screen();
    void set_palette_entry(int attribute, int64_t value);
    // The foreground of later prints; the cell background is always attribute 0.
    void set_color(int attribute) {
        begin_drawing();
        foreground_ = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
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
        foreground_ = static_cast<uint8_t>(colour & (ATTRIBUTE_COUNT - 1));
        row = std::clamp(row, 1, TEXT_ROWS);
        column = std::clamp(column, 1, TEXT_COLUMNS);
        const size_t used = prefix.size() + text.size();
        const auto* prefix_bytes = reinterpret_cast<const uint8_t*>(prefix.data());
        const auto* text_bytes = reinterpret_cast<const uint8_t*>(text.data());
        if (deferred_ && width >= 1 && column + width - 1 <= TEXT_COLUMNS &&
            used <= static_cast<size_t>(width) && !any_below_32(prefix_bytes, prefix.size()) &&
            !any_below_32(text_bytes, text.size())) [[likely]] {
            const int r = row - 1, first = column - 1;
            const size_t cells = static_cast<size_t>(width);
            if ((owned_rows_ >> r) & 1) fill_cells(&owner_[r][first], 0, cells);
            uint8_t* codes = &codes_[r][first];
            fill_cells(codes, ' ', cells);
            copy_cells(codes, prefix_bytes, prefix.size());
            std::memcpy(codes + prefix.size(), text_bytes, text.size());
            fill_cells(&colours_[r][first], foreground_, cells);
            const ColumnBits bits = column_bits(first, first + width - 1);
            pending_[r].low |= bits.low;
            pending_[r].high |= bits.high;
            any_pending_ = true;
            row_ = row;
            column_ = column + static_cast<int>(used);
            touch();
            return;
        }
        print_cleared_item_by_item(row, column, width, prefix, text);
    }

    // A masked read-out in one call: the text that print_using_integer, print_using_single or
    // print_using_extended makes of `value` by the place's mask, placed at its row and column
    // and printed without the fit test. The same surface, cursor and error as forming the text
    // and printing it; a value that cannot be formatted raises before anything is printed.
    // When the text surely keeps the mask's length and fits in its row, it is formed only when
    // its cells are read or drawn, or only partly printed over: a read-out that the next line's
    // covers completely is never formed at all. Inline: a panel prints nine of them a line.
    [[gnu::always_inline]] void print_masked_integer(const ReadoutPlace& place, int64_t value) {
        print_masked<MaskedKind::INTEGER>(place, value, print_using_integer);
    }
    [[gnu::always_inline]] void print_masked_single(const ReadoutPlace& place, float value) {
        print_masked<MaskedKind::SINGLE>(place, value, print_using_single);
    }
    [[gnu::always_inline]] void print_masked_extended(const ReadoutPlace& place, long double value) {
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
    static long double scaled_value(int64_t product, int shift) {
        return std::ldexp(static_cast<long double>(product), -shift);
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
        bool all = deferred_;
#pragma GCC unroll 8
        for (size_t n = 0; n < N; ++n)
            all &= places[n].kept() & places[n].mask().fit().holds(values[n]);
        if (!all) return false;
#pragma GCC unroll 8
        for (size_t n = 0; n < N; ++n) {
            foreground_ = static_cast<uint8_t>(colours[n] & (ATTRIBUTE_COUNT - 1));
            DeferredPrint& print = keep_masked(places[n]);
            print.kind = MaskedKind::SINGLE;
            print.single = values[n];
        }
        return true;
    }

    // Coordinates are rounded to the nearest pixel, ties to even; off-surface points are left out.
    void set_pixel(double x, double y, int attribute);
    void draw_line(double x1, double y1, double x2, double y2, int attribute, LineKind kind);
    // The centre is rounded half away from zero; the radius is taken by its magnitude and may
    // have a fraction; a radius of 0 is the centre pixel.
    void draw_circle(double x, double y, double radius, int attribute);
    // A plotted dot in one call: the centre pixel, the ring of `dot_radius`, then the rings of
    // radius 1 and 2 when `dot_radius` is above 1 and above 2.
    void draw_dot(double x, double y, double dot_radius, int attribute);

private:
    struct PendingRow;

public:
    // A plotted frame's column: its dots, pixels and switch marks drawn one at a time, all at
    // the column's x and with its dot radius, each exactly as its own calls would draw it. A
    // replay draws millions of them, nearly all small dots of radius 2 on the surface, away
    // from pending text: those are stamped right here, the rest by the general drawing. Taken
    // from plot_column, a column is one drawing call: it is used at once, and nothing else is
    // drawn and the surface is not handed over while it is.
    class PlotColumn {
    public:
        // The centre pixel, the ring of the dot radius, then the rings of radius 1 and 2 when
        // the radius is above 1 and above 2 (as draw_dot).
        [[gnu::always_inline]] void dot(double y, int attribute) {
            // From y = 0.5 on, the rings' centre, half away from zero, is the whole part of
            // y + 0.5 (exact there); below, that sum is less than 2. Centred on rows 2 to 477,
            // the dot's five rows lie on the surface. Columns that stamp no dot here have an
            // empty range.
            const double half_up = y + 0.5;
            if (half_up >= stamp_from_ && half_up < SCREEN_HEIGHT - 2) [[likely]] {
                const auto cy = static_cast<int64_t>(half_up);
                const auto top = static_cast<size_t>(cy - 2);
                // Five rows lie in the one or two text rows of their top and bottom.
                const PendingRow* pending = surface_.pending_;
                if (((pending[top / CELL_HEIGHT].*stamp_word_ |
                      pending[(top + 4) / CELL_HEIGHT].*stamp_word_) &
                     stamp_columns_) == 0) [[likely]] {
                    const int64_t py = std::llrint(y);  // ties to even
                    if constexpr (SURFACE_CHECKS) {
                        surface_.expect_drawn(px_, px_, py);
                        for (int64_t row = cy - 2; row <= cy + 2; ++row)
                            surface_.expect_drawn(cx_ - 2, cx_ + 2, row);
                    }
                    const auto a = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
                    uint8_t* centre = surface_.pixels_.data() + cy * SCREEN_WIDTH + cx_;
                    if (centred_x_ && py == cy) [[likely]] {
                        stamp_dot_of_two(centre, a, true);
                    } else {
                        // The centre pixel lies beside the rings' centre, within the stamp.
                        centre[(py - cy) * SCREEN_WIDTH + (px_ - cx_)] = a;
                        stamp_dot_of_two(centre, a, false);
                    }
                    return;
                }
            }
            // A copy, so that the column itself stays out of memory that pixel stores may
            // reach.
            surface_.column_dot(*this, y, attribute);
        }
        // One pixel (as set_pixel).
        [[gnu::always_inline]] void pixel(double y, int attribute) {
            // rint(y), ties to even, lies on the surface's rows.
            if (placed_ && y >= -0.5 && y < SCREEN_HEIGHT - 0.5) [[likely]] {
                const int64_t py = std::llrint(y);
                if (surface_.pending_[static_cast<size_t>(py) / CELL_HEIGHT].*pixel_word_ &
                    pixel_column_) [[unlikely]]
                    surface_.flush_pixels(px_, py, px_, py);
                if constexpr (SURFACE_CHECKS) surface_.expect_drawn(px_, px_, py);
                surface_.pixels_[static_cast<size_t>(py * SCREEN_WIDTH + px_)] =
                    static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
                return;
            }
            surface_.set_pixel(x_, y, attribute);
        }
        // A switch mark: the centre pixel and the ring of the dot radius.
        void mark(double y, int attribute) {
            surface_.set_pixel(x_, y, attribute);
            surface_.draw_circle(x_, y, dot_radius_, attribute);
        }

    private:
        friend class Surface;
        PlotColumn(Surface& surface, double x, double dot_radius)
            : surface_(surface), x_(x), dot_radius_(dot_radius) {
            // Columns of the surface; the rest is left to the general drawing.
            if (!(x >= 0.5 && x < SCREEN_WIDTH - 0.5)) [[unlikely]]
                return;
            // Every point shares the column: the centre pixels' x rounds to even, the rings'
            // centre half away from zero (the whole part of x + 0.5, exact from 0.5 on); the
            // two differ by one pixel at most.
            placed_ = true;
            px_ = std::llrint(x);
            cx_ = static_cast<int64_t>(x + 0.5);
            centred_x_ = px_ == cx_;
            const Cells& pixel = CELLS.of[px_];
            pixel_word_ = pixel.high ? &PendingRow::high : &PendingRow::low;
            pixel_column_ = pixel.bit;
            const Cells& stamp = CELLS.of[cx_];
            if (surface.plot_dots_.two && stamp.stamp_bits != 0) stamp_from_ = 2;
            stamp_word_ = stamp.stamp_high ? &PendingRow::high : &PendingRow::low;
            stamp_columns_ = stamp.stamp_bits;
        }
        // By pixel column: the bit of its text cell in a row's pending bits, and in which word
        // (`low` or `high`); and the bits of the cells that a dot of radius 2 centred there
        // touches, when they lie on the surface and in one word (else none).
        struct Cells {
            uint64_t bit = 0, stamp_bits = 0;
            bool high = false, stamp_high = false;
        };
        struct CellTable {
            Cells of[SCREEN_WIDTH];
            constexpr CellTable() {
                for (int x = 0; x < SCREEN_WIDTH; ++x) {
                    const int cell = x / CELL_WIDTH;
                    of[x].bit = uint64_t{1} << (cell % 64);
                    of[x].high = cell >= 64;
                    if (x < 2 || x + 2 >= SCREEN_WIDTH) continue;
                    const int first = (x - 2) / CELL_WIDTH, last = (x + 2) / CELL_WIDTH;
                    if ((first >= 64) != (last >= 64)) continue;
                    of[x].stamp_bits = (uint64_t{1} << (first % 64)) | (uint64_t{1} << (last % 64));
                    of[x].stamp_high = last >= 64;
                }
            }
        };
        static const CellTable CELLS;
        // The dot of radius 2 with its centre (or without: the centre pixel lies beside it),
        // by stores at fixed places around `c`.
        static void stamp_dot_of_two(uint8_t* c, uint8_t a, bool with_centre) {
            constexpr int W = SCREEN_WIDTH;
            const auto a2 = static_cast<uint16_t>(a * 0x0101u);
            std::memcpy(c - 2 * W - 1, &a2, 2);
            c[-2 * W + 1] = a;
            c[-W - 2] = a;
            c[-W] = a;
            c[-W + 2] = a;
            if (with_centre) {
                const uint32_t a4 = a * 0x01010101u;
                std::memcpy(c - 2, &a4, 4);
                c[2] = a;
            } else {
                std::memcpy(c - 2, &a2, 2);
                std::memcpy(c + 1, &a2, 2);
            }
            c[W - 2] = a;
            c[W] = a;
            c[W + 2] = a;
            std::memcpy(c + 2 * W - 1, &a2, 2);
            c[2 * W + 1] = a;
        }

        Surface& surface_;
        double x_, dot_radius_;
        bool placed_ = false;     // x lies within the surface's columns: px_ and cx_ are set
        int64_t px_ = 0;          // the centre pixels' column, rounded ties to even
        int64_t cx_ = 0;          // the rings' centre column, rounded half away from zero
        bool centred_x_ = false;  // px_ == cx_
        // The word of a text row's pending bits (`low` or `high`) that holds px_'s cell, and
        // its bit.
        uint64_t PendingRow::*pixel_word_ = nullptr;
        uint64_t pixel_column_ = 0;
        // Dots of radius 2 are stamped here from y + 0.5 = 2 on, when at all; the word and bits
        // of the one or two cells that they touch.
        double stamp_from_ = SCREEN_HEIGHT;
        uint64_t PendingRow::*stamp_word_ = nullptr;
        uint64_t stamp_columns_ = 0;
    };
    PlotColumn plot_column(double x, double dot_radius) {
        begin_drawing();
        touch();
        // A replay plots every frame with the same radius.
        if (std::bit_cast<uint64_t>(dot_radius) != plot_dots_.radius_bits) [[unlikely]]
            plot_dots_ = plot_dots_of(dot_radius);
        return PlotColumn(*this, x, dot_radius);
    }

    // For tests and the presenter.
    int pixel(int x, int y) const;
    Rgb rgb(int attribute) const;
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_ > TEXT_COLUMNS ? TEXT_COLUMNS : column_; }
    bool wrap_pending() const { return column_ > TEXT_COLUMNS; }
    int color() const { return foreground_; }
    // The presenter's side, from any thread, never blocking: takes the newest picture newer
    // than `generation` (a copy of the surface itself when it is handed over, else the last
    // one offered, whose buffer is exchanged with `pixels` rather than copied) and updates
    // `generation`. Returns false, changing nothing, when there is none; a routine that keeps
    // the surface is then asked for one.
    bool take_picture(std::unique_ptr<Pixels>& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette,
                      uint64_t& generation) const;
    uint64_t generation() const { return generation_.load(std::memory_order_relaxed); }
    // The pixels, with every printed character drawn.
    const Pixels& pixels() const;

    // Printed characters are kept as cells and turned into pixels only when something reads or
    // draws over their pixels, and masked read-outs are kept as mask and value until their
    // text is needed; the surface is the same as if each had been drawn at once. Tests switch
    // this off to compare with forming and drawing at once.
    void set_deferred_text(bool deferred);

private:
    // One text row's cells that are printed but not yet drawn, a bit per column.
    struct PendingRow {
        uint64_t low = 0;   // columns 1 to 64
        uint64_t high = 0;  // columns 65 to 80
        bool any() const { return (low | high) != 0; }
    };

    enum class MaskedKind : uint8_t { INTEGER, SINGLE, EXTENDED, SCALED };
    // A masked read-out whose text is not formed yet, kept at the cell where it starts. The
    // cells it still owns (see owner_) have stale codes and colours, and pending pixels, until
    // it is formed.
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

    // A picture offered to the presenter; generation 0 once the presenter has taken it.
    struct Picture {
        std::unique_ptr<Pixels> pixels = std::make_unique<Pixels>();
        std::array<Rgb, ATTRIBUTE_COUNT> palette{};
        uint64_t generation = 0;
    };

    // At the start of every drawing call, and of every read of the surface on the routine's
    // side.
    void begin_drawing() const {
        if (const unsigned calls = hand_over_.begin_drawing()) [[unlikely]]
            answer_calls(calls);
    }
    void answer_calls(unsigned calls) const;
    // Takes a call for a pause, if there still is one, and waits with the surface handed over.
    void take_pause() const;
    void offer_picture() const;
    // The picture as it stands, every pending character drawn.
    void copy_picture(Pixels& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette) const;
    // Every pixel in attribute 0, no pending cell or kept read-out, the cursor at home.
    void clear_and_home();
    // The three read-outs of a value of their own type: kept when it surely fits, else formed
    // by `form` (first: a value that cannot be formatted raises before the cursor moves) and
    // printed.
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
    // Places the cursor after a read-out at a kept place and keeps it as a deferred print:
    // returns the print, for the caller to store the value.
    DeferredPrint& keep_masked(const ReadoutPlace& place) {
        const int r = place.row_ - 1, first = place.column_ - 1, length = place.length_;
        DeferredPrint& print = (&deferred_prints_[0][0])[place.cell_];
        // Nearly always the read-out replaces the one printed at the same place for the line
        // before. A longer one kept there still owns cells past this one's end: they show its
        // text, which is formed before its place is taken.
        if (((owned_rows_ >> r) & 1) && print.size > length) form_deferred(r, first);
        fill_short(&owner_[0][0] + place.cell_, static_cast<uint8_t>(first + 1),
                   static_cast<size_t>(length));
        owned_rows_ |= uint32_t{1} << r;
        print.colour = foreground_;
        print.size = static_cast<uint8_t>(length);
        std::memcpy(print.mask, place.mask_.kept_bytes(), Mask::KEPT_SIZE);
        // Its cells' pixels are stale as well, so every read of them forms the text first.
        pending_[r].low |= place.columns_.low;
        pending_[r].high |= place.columns_.high;
        any_pending_ = true;
        row_ = place.row_;
        column_ = place.column_ + length;
        touch();
        return print;
    }
    void print_placed(int row, int column, std::string_view text);
    // print_cleared's general case, item by item; apart, so that the usual case stays small.
    [[gnu::noinline]] void print_cleared_item_by_item(int row, int column, int width,
                                                   std::string_view prefix, std::string_view text);
    // Rows and columns are 0-based. Forms the text of the deferred print that starts at
    // (row, first) and writes the cells it still owns.
    void form_deferred(int row, int first) const;
    // Forms every deferred print of `row` that owns a cell in columns `first` to `last`.
    void form_deferred_in(int row, int first, int last) const;
    // Forms every deferred print on the surface.
    void form_all_deferred() const;
    void render_cell(int row, int column) const;
    void flush_row(int row, int first_column, int last_column) const;
    // Draws the pending cells that the pixel rectangle touches (corners in either order,
    // clipped to the surface).
    void flush_pixels(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
    void flush_all() const;
    // Characters at the cursor, all within the rest of its row.
    [[gnu::always_inline]] void put_run(const uint8_t* codes, int count) {
        const int row = row_ - 1, first = column_ - 1;
        const ColumnBits bits = column_bits(first, first + count - 1);
        // The cells a deferred read-out still owns become this print's.
        if ((owned_rows_ >> row) & 1) fill_cells(&owner_[row][first], 0, static_cast<size_t>(count));
        copy_cells(&codes_[row][first], codes, static_cast<size_t>(count));
        fill_cells(&colours_[row][first], foreground_, static_cast<size_t>(count));
        column_ += count;
        if (!deferred_) {
            for (int column = first; column < first + count; ++column) render_cell(row, column);
            return;
        }
        // A character repaints its whole cell, so a cell printed over twice is drawn once.
        PendingRow& pending = pending_[row];
        pending.low |= bits.low;
        pending.high |= bits.high;
        any_pending_ = true;
    }
    // Nearly every text holds no byte below 32 and fits in the rest of its row: one run.
    [[gnu::always_inline]] void print_at_cursor(std::string_view text) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const size_t size = text.size();
        if (size != 0 && column_ + static_cast<int64_t>(size) - 1 <= TEXT_COLUMNS &&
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
        if (row != 0) {
            row_ = std::clamp(row, 1, TEXT_ROWS);
            column_ = std::clamp(column, 1, TEXT_COLUMNS);
        }
        if (wrap && column_ != 1 && column_ + static_cast<int64_t>(text.size()) - 1 > TEXT_COLUMNS)
            [[unlikely]]
            new_row();
        print_at_cursor(text);
    }
    void new_row();
    void scroll();
    void put_char(uint8_t code);
    void plot(int64_t x, int64_t y, uint8_t attribute) {
        if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) {
            if constexpr (SURFACE_CHECKS) expect_drawn(x, x, y);
            pixels_[static_cast<size_t>(y) * SCREEN_WIDTH + static_cast<size_t>(x)] = attribute;
        }
    }
    // The check of SURFACE_CHECKS for pixels x1 to x2 of row y, all on the surface: ends the
    // program when one of their cells still has a pending character.
    void expect_drawn(int64_t x1, int64_t x2, int64_t y) const;
    void span(int64_t x1, int64_t x2, int64_t y, uint8_t attribute);
    static bool ring_centre(double x, double y, int64_t& cx, int64_t& cy);
    // Draws the pending cells that the ring can touch, then the ring.
    void ring(int64_t cx, int64_t cy, double radius, uint8_t attribute);
    // A column's dot that PlotColumn::dot does not stamp itself.
    void column_dot(PlotColumn column, double y, int attribute);
    // What a column settles once for its dot radius: whether its dots are stamped inline.
    struct PlotDots {
        uint64_t radius_bits;  // the radius as given, so that NaN finds its entry too
        bool two;
    };
    static PlotDots plot_dots_of(double dot_radius);
    PlotDots plot_dots_ = plot_dots_of(0.0);
    // Only the routine changes it, so no read-modify-write is needed.
    void touch() {
        generation_.store(generation_.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
    }

    Backend& backend_;
    mutable SurfaceHandOver hand_over_;
    std::atomic<uint64_t> generation_{1};
    mutable Picture offered_;  // under the hand-over's offered lock
    std::function<void()> pause_wait_;
    // Mutable: drawing the pending cells changes no visible state.
    mutable Pixels pixels_{};
    // Mutable: forming a deferred print's text changes no visible state.
    mutable uint8_t codes_[TEXT_ROWS][TEXT_COLUMNS] = {};
    mutable uint8_t colours_[TEXT_ROWS][TEXT_COLUMNS] = {};
    mutable PendingRow pending_[TEXT_ROWS];
    // For each cell, the deferred read-out whose text it still shows (its first column + 1),
    // or 0: a later print over the cell takes it. Rows where a cell may be owned, a bit each.
    mutable uint8_t owner_[TEXT_ROWS][TEXT_COLUMNS] = {};
    mutable uint32_t owned_rows_ = 0;
    // The read-outs kept as mask and value, by the cell where each starts.
    mutable DeferredPrint deferred_prints_[TEXT_ROWS][TEXT_COLUMNS] = {};
    mutable bool any_pending_ = false;  // false: no row has a pending cell
    bool deferred_ = true;
    Palette palette_;
    uint8_t foreground_ = 15;
    int row_ = 1;
    int column_ = 1;  // TEXT_COLUMNS + 1 while a wrap is pending
};

}  // namespace screen
