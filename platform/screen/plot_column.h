// A plotted frame's column: its dots, pixels and switch marks drawn one at a time, all at the
// column's x and with its dot radius, each exactly as its own calls would draw it. A replay
// draws millions of them, nearly all dots of radius 2 on the surface, away from pending text:
// those are stamped right here, inline, the rest drawn by the surface's general drawing.
// Taken from Surface::plot_column, a column is one drawing call: it is used at once, and
// nothing else is drawn and the surface is not handed over while it is.
//
// Included by surface.h after the surface, whose pixels and pending cells it writes.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/screen/surface.h"

namespace screen {

class PlotColumn {
public:
    // The centre pixel, the ring of the dot radius, then the rings of radius 1 and 2 when the
    // radius is above 1 and above 2 (as Surface::draw_dot).
    [[gnu::always_inline]] void dot(double y, int attribute) {
        // From y = 0.5 on, the rings' centre, half away from zero, is the whole part of
        // y + 0.5 (exact there); below, that sum is less than 2. Centred on rows 2 to 477, the
        // dot's five rows lie on the surface. Columns that stamp no dot here have an empty
        // range.
        const double half_up = y + 0.5;
        if (half_up >= stamp_from_ && half_up < SCREEN_HEIGHT - 2) [[likely]] {
            const auto cy = static_cast<int64_t>(half_up);
            const auto top = static_cast<size_t>(cy - 2);
            // Five rows lie in the one or two text rows of their top and bottom.
            const PendingRow* pending = surface_.pending_.rows();
            if (((pending[top / CELL_HEIGHT].*stamp_word_ |
                  pending[(top + 4) / CELL_HEIGHT].*stamp_word_) &
                 stamp_columns_) == 0) [[likely]] {
                const int64_t py = std::llrint(y);  // ties to even
                if constexpr (SURFACE_CHECKS) {
                    surface_.pending_.expect_drawn(px_, px_, py);
                    for (int64_t row = cy - 2; row <= cy + 2; ++row)
                        surface_.pending_.expect_drawn(cx_ - 2, cx_ + 2, row);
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
        surface_.dot(x_, y, dot_radius_, static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1)));
    }
    // One pixel (as Surface::set_pixel).
    [[gnu::always_inline]] void pixel(double y, int attribute) {
        // rint(y), ties to even, lies on the surface's rows.
        if (placed_ && y >= -0.5 && y < SCREEN_HEIGHT - 0.5) [[likely]] {
            const int64_t py = std::llrint(y);
            if (surface_.pending_.rows()[static_cast<size_t>(py) / CELL_HEIGHT].*pixel_word_ &
                pixel_column_) [[unlikely]]
                surface_.flush_pixels(px_, py, px_, py);
            if constexpr (SURFACE_CHECKS) surface_.pending_.expect_drawn(px_, px_, py);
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

    // Whether a dot of `dot_radius` is exactly the stamped dot of radius 2: the rings of radius
    // 2 and 1 around the centre pixel, and no other pixel.
    static bool stamps(double dot_radius);

private:
    friend class Surface;
    PlotColumn(Surface& surface, double x, double dot_radius)
        : surface_(surface), x_(x), dot_radius_(dot_radius) {
        // Columns of the surface; the rest is left to the general drawing.
        if (!(x >= 0.5 && x < SCREEN_WIDTH - 0.5)) [[unlikely]]
            return;
        // Every point shares the column: the centre pixels' x rounds to even, the rings'
        // centre half away from zero (the whole part of x + 0.5, exact from 0.5 on); the two
        // differ by one pixel at most.
        placed_ = true;
        px_ = std::llrint(x);
        cx_ = static_cast<int64_t>(x + 0.5);
        centred_x_ = px_ == cx_;
        const Cells& pixel = CELLS.of[px_];
        pixel_word_ = pixel.high ? &PendingRow::high : &PendingRow::low;
        pixel_column_ = pixel.bit;
        const Cells& stamp = CELLS.of[cx_];
        if (surface.stamped_radius_.stamped && stamp.stamp_bits != 0) stamp_from_ = 2;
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
    // The dot of radius 2 with its centre (or without: the centre pixel lies beside it), by
    // stores at fixed places around `c`: the rows of DOT_OF_TWO in plot_column.cpp.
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
    // The word of a text row's pending bits (`low` or `high`) that holds px_'s cell, and its
    // bit.
    uint64_t PendingRow::*pixel_word_ = nullptr;
    uint64_t pixel_column_ = 0;
    // Dots of radius 2 are stamped here from y + 0.5 = 2 on, when at all; the word and bits of
    // the one or two cells that they touch.
    double stamp_from_ = SCREEN_HEIGHT;
    uint64_t PendingRow::*stamp_word_ = nullptr;
    uint64_t stamp_columns_ = 0;
};

inline PlotColumn Surface::plot_column(double x, double dot_radius) {
    begin_drawing();
    touch();
    // A replay plots every frame with the same radius.
    if (std::bit_cast<uint64_t>(dot_radius) != stamped_radius_.radius_bits) [[unlikely]]
        stamped_radius_ = {std::bit_cast<uint64_t>(dot_radius), PlotColumn::stamps(dot_radius)};
    return PlotColumn(*this, x, dot_radius);
}

}  // namespace screen
