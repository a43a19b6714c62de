// Text drawing, scrolling and the drawing primitives on the 640 x 480 attribute surface.
#include "platform/screen/surface.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/screen/font.h"

namespace screen {

namespace {

// For each glyph row byte, the 8 pixels as a 64-bit mask of 0xFF bytes, leftmost pixel first
// in memory, so a glyph row is one masked store.
struct GlyphMasks {
    uint64_t masks[256];
    GlyphMasks() {
        for (int bits = 0; bits < 256; ++bits) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = (bits & (0x80 >> i)) ? 0xFF : 0x00;
            std::memcpy(&masks[bits], bytes, 8);
        }
    }
};
const GlyphMasks GLYPH_MASKS;

constexpr int TAB_WIDTH = 8;
constexpr double PAUSE_SECONDS = 0.25;
// Centres and radii beyond this cannot be handled with 64-bit pixel arithmetic; no such ring
// or point is needed on a 640 x 480 surface.
constexpr double COORDINATE_LIMIT = 1e15;

bool to_pixel(double v, int64_t& out) {
    if (!(std::fabs(v) < COORDINATE_LIMIT)) return false;  // also false for NaN
    out = static_cast<int64_t>(std::rint(v));  // the default rounding: ties to even
    return true;
}

// A ring as a set of offsets from its centre: for each offset d along one axis, the other
// axis at round(sqrt(r^2 - d^2)), ties to even, kept while |d| does not pass it. The same rule
// on both axes makes the ring symmetric in all eight octants; for a whole radius it is the
// midpoint circle.
int64_t ring_height(double radius, int64_t d) {
    double rest = radius * radius - static_cast<double>(d) * static_cast<double>(d);
    if (rest <= 0) return 0;
    double h = std::rint(std::sqrt(rest));
    // Past the limit the point is off the surface either way.
    return h > COORDINATE_LIMIT ? static_cast<int64_t>(COORDINATE_LIMIT) : static_cast<int64_t>(h);
}

struct RingOffsets {
    double radius = -1;
    std::vector<std::pair<int, int>> offsets;
    std::vector<int> linear;  // the same offsets within the pixel array
    int reach = 0;            // no offset lies further out on either axis
};

constexpr double SMALL_RING = 64;
// Stamps that reach at most this far are drawn one masked 8-pixel store per pixel row.
constexpr int ROW_STAMP_REACH = 3;

// A set of pixel offsets made ready to draw: each pixel once and in order, the same offsets
// within the pixel array, and how far out on either axis the farthest lies.
void settle_offsets(std::vector<std::pair<int, int>>& offsets, std::vector<int>& linear,
                    int& reach) {
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    linear.clear();
    reach = 0;
    for (auto [dx, dy] : offsets) {
        linear.push_back(dy * SCREEN_WIDTH + dx);
        reach = std::max({reach, std::abs(dx), std::abs(dy)});
    }
}

const RingOffsets& small_ring(double radius) {
    // The plot draws the same few radii over and over; keep the last ones.
    thread_local RingOffsets cache[4];
    thread_local int next = 0;
    for (auto& entry : cache)
        if (entry.radius == radius) return entry;
    RingOffsets& entry = cache[next];
    next = (next + 1) % 4;
    entry.radius = radius;
    entry.offsets.clear();
    int64_t limit = static_cast<int64_t>(std::ceil(radius)) + 1;
    for (int64_t d = -limit; d <= limit; ++d) {
        int64_t h = ring_height(radius, d);
        if (std::llabs(d) > h) continue;
        int dd = static_cast<int>(d), hh = static_cast<int>(h);
        entry.offsets.push_back({dd, hh});
        entry.offsets.push_back({dd, -hh});
        entry.offsets.push_back({hh, dd});
        entry.offsets.push_back({-hh, dd});
    }
    settle_offsets(entry.offsets, entry.linear, entry.reach);
    return entry;
}

}  // namespace

Surface::Surface(Backend& backend) : backend_(backend) {}

void Surface::clear_and_home() {
    pixels_.fill(0);
    // Pending characters lie under the cleared pixels: they are gone too.
    for (PendingRow& row : pending_) row = {};
    any_pending_ = false;
    // So are the read-outs not formed yet.
    if (owned_rows_ != 0) std::memset(owner_, 0, sizeof owner_);
    owned_rows_ = 0;
    row_ = 1;
    column_ = 1;
    touch();
}

void Surface::render_cell(int row, int column) const {
    const uint64_t ink = 0x0101010101010101ULL * colours_[row][column];
    uint8_t* cell = pixels_.data() + static_cast<size_t>(row) * CELL_HEIGHT * SCREEN_WIDTH +
                    static_cast<size_t>(column) * CELL_WIDTH;
    const uint8_t* glyph = FONT_GLYPHS[codes_[row][column]];
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        uint64_t bits = ink & GLYPH_MASKS.masks[glyph[y]];
        std::memcpy(cell + static_cast<size_t>(y) * SCREEN_WIDTH, &bits, 8);
    }
}

void Surface::form_deferred(int row, int first) const {
    const DeferredPrint& print = deferred_prints_[row][first];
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
        codes_[row][column] = static_cast<uint8_t>(text[static_cast<size_t>(column - first)]);
        colours_[row][column] = print.colour;
        owner[column] = 0;
    }
}

void Surface::form_deferred_in(int row, int first, int last) const {
    const uint8_t* owner = owner_[row];
    for (int column = first; column <= last; ++column)
        if (owner[column] != 0) form_deferred(row, owner[column] - 1);
}

void Surface::form_all_deferred() const {
    for (uint32_t rows = owned_rows_; rows != 0; rows &= rows - 1)
        form_deferred_in(__builtin_ctz(rows), 0, TEXT_COLUMNS - 1);
    owned_rows_ = 0;
}

// Rows and columns here are 0-based.
void Surface::flush_row(int row, int first_column, int last_column) const {
    const ColumnBits range = column_bits(first_column, last_column);
    if ((owned_rows_ >> row) & 1) form_deferred_in(row, first_column, last_column);
    PendingRow& pending = pending_[row];
    uint64_t low = pending.low & range.low;
    uint64_t high = pending.high & range.high;
    pending.low &= ~low;
    pending.high &= ~high;
    for (; low != 0; low &= low - 1) render_cell(row, __builtin_ctzll(low));
    for (; high != 0; high &= high - 1) render_cell(row, 64 + __builtin_ctzll(high));
}

void Surface::expect_drawn(int64_t x1, int64_t x2, int64_t y) const {
    const PendingRow& pending = pending_[y / CELL_HEIGHT];
    if (!pending.any()) return;
    for (int64_t column = x1 / CELL_WIDTH; column <= x2 / CELL_WIDTH; ++column) {
        const uint64_t bits = column < 64 ? pending.low >> column : pending.high >> (column - 64);
        if ((bits & 1) == 0) continue;
        std::fprintf(stderr,
                     "surface: pixel row %lld, columns %lld to %lld drawn into text cell "
                     "(%lld, %lld), whose character is still pending\n",
                     static_cast<long long>(y), static_cast<long long>(x1),
                     static_cast<long long>(x2), static_cast<long long>(y / CELL_HEIGHT + 1),
                     static_cast<long long>(column + 1));
        std::abort();
    }
}

void Surface::flush_pixels(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    if (!any_pending_) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max<int64_t>(x1, 0);
    y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, SCREEN_WIDTH - 1);
    y2 = std::min<int64_t>(y2, SCREEN_HEIGHT - 1);
    if (x1 > x2 || y1 > y2) return;
    for (int64_t row = y1 / CELL_HEIGHT; row <= y2 / CELL_HEIGHT; ++row)
        if (pending_[row].any())
            flush_row(static_cast<int>(row), static_cast<int>(x1 / CELL_WIDTH),
                      static_cast<int>(x2 / CELL_WIDTH));
}

void Surface::flush_all() const {
    if (!any_pending_) return;
    for (int row = 0; row < TEXT_ROWS; ++row)
        if (pending_[row].any()) flush_row(row, 0, TEXT_COLUMNS - 1);
    any_pending_ = false;
}

const Pixels& Surface::pixels() const {
    begin_drawing();
    flush_all();
    return pixels_;
}

void Surface::set_deferred_text(bool deferred) {
    begin_drawing();
    flush_all();
    deferred_ = deferred;
}

void Surface::set_screen_mode() {
    begin_drawing();
    palette_.reset();
    foreground_ = 15;
    clear_and_home();
}

void Surface::clear_screen() {
    begin_drawing();
    clear_and_home();
}

void Surface::set_palette_entry(int attribute, int64_t value) {
    begin_drawing();
    palette_.set_entry(attribute, value);
    touch();
}

void Surface::locate_cursor(int row, int column) {
    begin_drawing();
    row_ = std::clamp(row, 1, TEXT_ROWS);
    column_ = std::clamp(column, 1, TEXT_COLUMNS);
}

void Surface::wrap_before_print(std::string_view text) {
    begin_drawing();
    if (column_ != 1 && column_ + static_cast<int64_t>(text.size()) - 1 > TEXT_COLUMNS) new_row();
}

void Surface::scroll() {
    constexpr size_t ROW_BYTES = static_cast<size_t>(SCREEN_WIDTH) * CELL_HEIGHT;
    constexpr int MOVED = LAST_SCROLLING_ROW - 1;
    // The read-outs not formed yet are formed, so that only codes, colours and pending cells
    // move; scrolling is rare, and leaves no owned cell.
    form_all_deferred();
    uint8_t* base = pixels_.data();
    std::memmove(base, base + ROW_BYTES, ROW_BYTES * MOVED);
    std::memset(base + ROW_BYTES * MOVED, 0, ROW_BYTES);
    // A pending cell moves up with the pixels of its cell, and those of the cleared row go.
    std::memmove(codes_[0], codes_[1], sizeof codes_[0] * MOVED);
    std::memmove(colours_[0], colours_[1], sizeof colours_[0] * MOVED);
    std::memmove(&pending_[0], &pending_[1], sizeof pending_[0] * MOVED);
    pending_[MOVED] = {};
    touch();
}

void Surface::new_row() {
    if (row_ >= LAST_SCROLLING_ROW) {
        scroll();
        row_ = LAST_SCROLLING_ROW;
    } else {
        ++row_;
    }
    column_ = 1;
}

void Surface::put_char(uint8_t code) {
    if (column_ > TEXT_COLUMNS) new_row();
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
    row_ = std::clamp(row, 1, TEXT_ROWS);
    column_ = std::clamp(column, 1, TEXT_COLUMNS);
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
            if (column_ > TEXT_COLUMNS) new_row();
            const size_t room = std::min(static_cast<size_t>(TEXT_COLUMNS - column_ + 1), size - i);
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
            while ((column_ - 1) % TAB_WIDTH != 0);
            break;
        case 11:
            row_ = 1;
            column_ = 1;
            break;
        case 12:
            clear_and_home();
            break;
        case 28:
            if (column_ < TEXT_COLUMNS) ++column_;
            break;
        case 29:
            column_ = std::min(column_, TEXT_COLUMNS);
            if (column_ > 1) --column_;
            break;
        case 30:
            if (row_ > 1) --row_;
            break;
        case 31:
            if (row_ < LAST_SCROLLING_ROW) ++row_;
            break;
        }
    }
    touch();
}

void Surface::set_pixel(double x, double y, int attribute) {
    int64_t px, py;
    if (!to_pixel(x, px) || !to_pixel(y, py)) return;
    begin_drawing();
    flush_pixels(px, py, px, py);
    plot(px, py, static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1)));
    touch();
}

void Surface::span(int64_t x1, int64_t x2, int64_t y, uint8_t attribute) {
    if (y < 0 || y >= SCREEN_HEIGHT) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, SCREEN_WIDTH - 1);
    if (x1 > x2) return;
    if constexpr (SURFACE_CHECKS) expect_drawn(x1, x2, y);
    std::memset(pixels_.data() + y * SCREEN_WIDTH + x1, attribute, static_cast<size_t>(x2 - x1 + 1));
}

void Surface::draw_line(double fx1, double fy1, double fx2, double fy2, int attribute,
                        LineKind kind) {
    int64_t x1, y1, x2, y2;
    if (!to_pixel(fx1, x1) || !to_pixel(fy1, y1) || !to_pixel(fx2, x2) || !to_pixel(fy2, y2))
        return;
    const uint8_t a = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
    begin_drawing();
    touch();
    flush_pixels(x1, y1, x2, y2);
    if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
    if (kind == LineKind::FILLED_BOX) {
        for (int64_t y = std::max<int64_t>(y1, 0); y <= std::min<int64_t>(y2, SCREEN_HEIGHT - 1); ++y)
            span(x1, x2, y, a);
        return;
    }
    if (kind == LineKind::BOX) {
        span(x1, x2, y1, a);
        span(x1, x2, y2, a);
        for (int64_t y = std::max<int64_t>(y1, 0); y <= std::min<int64_t>(y2, SCREEN_HEIGHT - 1); ++y) {
            plot(x1, y, a);
            plot(x2, y, a);
        }
        return;
    }
    if (y1 == y2) {
        span(x1, x2, y1, a);
        return;
    }
    if (x1 == x2) {
        for (int64_t y = std::max<int64_t>(y1, 0); y <= std::min<int64_t>(y2, SCREEN_HEIGHT - 1); ++y)
            plot(x1, y, a);
        return;
    }
    // An end far off the surface is first brought in along the line, so the walk below never
    // runs over more than a few thousand pixels.
    constexpr int64_t FAR = 1 << 16;
    if (std::llabs(x1) > FAR || std::llabs(x2) > FAR || std::llabs(y1) > FAR ||
        std::llabs(y2) > FAR) {
        double t0 = 0, t1 = 1;
        const double ox = double(x1), oy = double(y1), vx = double(x2 - x1), vy = double(y2 - y1);
        auto clip = [&](double p, double q) {  // Liang-Barsky: keep p * t <= q
            if (p == 0) return q >= 0;
            double t = q / p;
            if (p < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!clip(-vx, ox + 1) || !clip(vx, SCREEN_WIDTH - ox) || !clip(-vy, oy + 1) ||
            !clip(vy, SCREEN_HEIGHT - oy))
            return;
        x1 = std::llround(ox + t0 * vx), y1 = std::llround(oy + t0 * vy);
        x2 = std::llround(ox + t1 * vx), y2 = std::llround(oy + t1 * vy);
        if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
    }
    // Bresenham from the upper end down. Steps that leave the surface for good stop the walk,
    // so a far end costs no more than the part on the surface.
    int64_t dx = std::llabs(x2 - x1), dy = y2 - y1;
    int64_t sx = x1 < x2 ? 1 : -1;
    int64_t err = dx - dy;
    int64_t x = x1, y = y1;
    for (;;) {
        plot(x, y, a);
        if (x == x2 && y == y2) break;
        if (y >= SCREEN_HEIGHT || (sx > 0 ? x >= SCREEN_WIDTH : x < 0)) break;
        int64_t e2 = 2 * err;
        if (e2 > -dy) err -= dy, x += sx;
        if (e2 < dx) err += dx, ++y;
    }
}

namespace {
// Half away from zero, for a value below COORDINATE_LIMIT. There the whole part and the rest
// are exact in a double, so this is std::round without a call into the maths library.
inline int64_t round_half_away(double v) {
    auto whole = static_cast<int64_t>(v);  // towards zero
    const double rest = v - static_cast<double>(whole);
    if (rest >= 0.5) ++whole;
    else if (rest <= -0.5) --whole;
    return whole;
}
}  // namespace

inline bool Surface::ring_centre(double fx, double fy, int64_t& cx, int64_t& cy) {
    if (!(std::fabs(fx) < COORDINATE_LIMIT) || !(std::fabs(fy) < COORDINATE_LIMIT)) return false;
    cx = round_half_away(fx);
    cy = round_half_away(fy);
    return true;
}

void Surface::ring(int64_t cx, int64_t cy, double radius, uint8_t a) {
    if (radius <= SMALL_RING) {
        const RingOffsets& ring = small_ring(radius);
        flush_pixels(cx - ring.reach, cy - ring.reach, cx + ring.reach, cy + ring.reach);
        if (cx >= ring.reach && cx < SCREEN_WIDTH - ring.reach && cy >= ring.reach &&
            cy < SCREEN_HEIGHT - ring.reach) {
            // Wholly on the surface, as nearly every plotted dot is.
            uint8_t* centre = pixels_.data() + cy * SCREEN_WIDTH + cx;
            if constexpr (SURFACE_CHECKS)
                for (auto [dx, dy] : ring.offsets) expect_drawn(cx + dx, cx + dx, cy + dy);
            for (int offset : ring.linear) centre[offset] = a;
        } else {
            for (auto [dx, dy] : ring.offsets) plot(cx + dx, cy + dy, a);
        }
        return;
    }
    // A large ring: walk only the columns and rows of the surface, so the cost does not grow
    // with the radius.
    flush_all();
    const double limit = std::min(radius + 1, 4 * COORDINATE_LIMIT);
    for (int64_t x = 0; x < SCREEN_WIDTH; ++x) {
        int64_t d = x - cx;
        if (std::fabs(static_cast<double>(d)) > limit) continue;
        int64_t h = ring_height(radius, d);
        if (std::llabs(d) > h) continue;
        plot(x, cy + h, a);
        plot(x, cy - h, a);
    }
    for (int64_t y = 0; y < SCREEN_HEIGHT; ++y) {
        int64_t d = y - cy;
        if (std::fabs(static_cast<double>(d)) > limit) continue;
        int64_t h = ring_height(radius, d);
        if (std::llabs(d) > h) continue;
        plot(cx + h, y, a);
        plot(cx - h, y, a);
    }
}

void Surface::draw_circle(double fx, double fy, double radius, int attribute) {
    radius = std::fabs(radius);
    int64_t cx, cy;
    if (std::isnan(radius) || !ring_centre(fx, fy, cx, cy)) return;
    begin_drawing();
    touch();
    ring(cx, cy, radius, static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1)));
}

namespace {
// The rings of a dot all in one colour: the ring of the dot's radius, and those of radius 1
// and 2 when the radius is above 1 and above 2. The order of pixels of one colour does not
// matter, so the three rings are one set of offsets, each pixel once.
struct DotRings {
    double dot_radius = std::nan("");
    std::vector<std::pair<int, int>> offsets;
    std::vector<int> linear;
    int reach = 0;
};

const DotRings& dot_rings(double dot_radius) {
    // A replay draws every dot with the same radius.
    thread_local DotRings cache[2];
    thread_local int next = 0;
    for (const DotRings& entry : cache)
        if (entry.dot_radius == dot_radius) return entry;
    DotRings& entry = cache[next];
    next = (next + 1) % 2;
    entry.dot_radius = dot_radius;
    entry.offsets.clear();
    std::vector<double> radii{std::fabs(dot_radius)};
    if (dot_radius > 1) radii.push_back(1);
    if (dot_radius > 2) radii.push_back(2);
    for (double radius : radii) {
        const RingOffsets& ring = small_ring(radius);
        entry.offsets.insert(entry.offsets.end(), ring.offsets.begin(), ring.offsets.end());
    }
    settle_offsets(entry.offsets, entry.linear, entry.reach);
    return entry;
}
}  // namespace

void Surface::draw_dot(double x, double y, double dot_radius, int attribute) {
    const uint8_t a = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
    begin_drawing();
    touch();
    // The centre pixel and the rings' centre lie within the same bounds: both or neither.
    int64_t px, py;
    if (!to_pixel(x, px) || !to_pixel(y, py)) return;
    const int64_t cx = round_half_away(x), cy = round_half_away(y);
    const double radius = std::fabs(dot_radius);
    if (radius <= SMALL_RING) {
        // The usual dot: its centre pixel and its rings, all in one colour, flushed once.
        const DotRings& rings = dot_rings(dot_radius);
        // The centre pixel lies at most one pixel from the rings' centre.
        const int64_t reach = std::max(rings.reach, 1);
        // Dots seldom reach a text row with pending cells: look at the one or two rows first.
        const int64_t top = std::max<int64_t>(cy - reach, 0);
        const int64_t bottom = std::min<int64_t>(cy + reach, SCREEN_HEIGHT - 1);
        bool pending = false;
        if (any_pending_ && top <= bottom)
            for (int64_t row = top / CELL_HEIGHT; row <= bottom / CELL_HEIGHT; ++row)
                pending |= pending_[row].any();
        if (pending) flush_pixels(cx - reach, cy - reach, cx + reach, cy + reach);
        plot(px, py, a);
        if (cx >= rings.reach && cx < SCREEN_WIDTH - rings.reach && cy >= rings.reach &&
            cy < SCREEN_HEIGHT - rings.reach) {
            uint8_t* centre = pixels_.data() + cy * SCREEN_WIDTH + cx;
#pragma GCC unroll 4
            for (int offset : rings.linear) centre[offset] = a;
        } else {
            for (auto [dx, dy] : rings.offsets) plot(cx + dx, cy + dy, a);
        }
        return;
    }
    // A large or NaN radius: ring by ring, each flushing what it covers.
    flush_pixels(px, py, px, py);
    plot(px, py, a);
    if (!std::isnan(radius)) ring(cx, cy, radius, a);
    if (dot_radius > 1) ring(cx, cy, 1, a);
    if (dot_radius > 2) ring(cx, cy, 2, a);
}

namespace {
// How a dot's stamp is drawn.
enum class StampShape : uint8_t {
    POINTS,      // by the general drawing, point by point
    ROWS,        // one masked store of 8 pixels per pixel row
    DOT_OF_TWO,  // the usual dot, the rings of radius 2 and 1, by stores at fixed places
};

// The rings of a dot made ready to stamp around their centre. One colour throughout, so the
// order of the pixels does not matter and each is drawn once.
struct Stamp {
    uint64_t radius_bits = 0;  // the radius as given, so that NaN finds its entry too
    bool used = false;
    StampShape shape = StampShape::POINTS;
    // How far out the stamp reaches on either axis, at least 1: the square of that reach
    // around the rings' centre holds the rings and the centre pixel, which lies at most one
    // pixel from it.
    int reach = 1;
    // For each pixel row from -reach down, from `reach` left of the centre, a byte 0xFF for
    // each pixel drawn: without and with the rings' centre (where the centre pixel lands too).
    uint64_t row_masks[2 * ROW_STAMP_REACH + 1] = {};
    uint64_t row_masks_with_centre[2 * ROW_STAMP_REACH + 1] = {};
};

// The pixel rows of the dot of radius 2 with its centre, a bit per column from 2 left of it.
constexpr uint8_t DOT_OF_TWO_ROWS[5] = {0b01110, 0b10101, 0b11111, 0b10101, 0b01110};

// The 8-pixel row masks of rows of 5 columns, the highest bit for the leftmost pixel.
void row_masks_of(const uint8_t* rows, int count, uint64_t* masks) {
    for (int row = 0; row < count; ++row) {
        uint8_t bytes[8] = {};
        for (int i = 0; i < 5; ++i) bytes[i] = (rows[row] >> (4 - i)) & 1 ? 0xFF : 0;
        std::memcpy(&masks[row], bytes, 8);
    }
}

const Stamp& dot_stamp(double dot_radius) {
    // A replay draws every dot with the same radius.
    thread_local Stamp cache[2];
    thread_local int next = 0;
    const uint64_t bits = std::bit_cast<uint64_t>(dot_radius);
    for (const Stamp& entry : cache)
        if (entry.used && entry.radius_bits == bits) return entry;
    Stamp& entry = cache[next];
    next = (next + 1) % 2;
    entry = Stamp{};
    entry.used = true;
    entry.radius_bits = bits;
    const DotRings& rings = dot_rings(dot_radius);
    entry.reach = std::max(rings.reach, 1);
    if (entry.reach > ROW_STAMP_REACH) return entry;  // drawn point by point
    entry.shape = StampShape::ROWS;
    uint8_t bytes[2 * ROW_STAMP_REACH + 1][8] = {};
    for (auto [dx, dy] : rings.offsets) bytes[dy + entry.reach][dx + entry.reach] = 0xFF;
    const int rows = 2 * entry.reach + 1;
    for (int row = 0; row < rows; ++row) std::memcpy(&entry.row_masks[row], bytes[row], 8);
    bytes[entry.reach][entry.reach] = 0xFF;
    for (int row = 0; row < rows; ++row)
        std::memcpy(&entry.row_masks_with_centre[row], bytes[row], 8);
    // The usual dot has stores of its own, taken only where its pixels are exactly these.
    if (entry.reach == 2) {
        uint64_t with_centre[5], without_centre[5];
        row_masks_of(DOT_OF_TWO_ROWS, 5, with_centre);
        uint8_t hollow[5];
        std::copy(std::begin(DOT_OF_TWO_ROWS), std::end(DOT_OF_TWO_ROWS), hollow);
        hollow[2] &= ~0b00100;
        row_masks_of(hollow, 5, without_centre);
        if (std::equal(with_centre, with_centre + 5, entry.row_masks_with_centre) &&
            std::equal(without_centre, without_centre + 5, entry.row_masks))
            entry.shape = StampShape::DOT_OF_TWO;
    }
    return entry;
}

// Pixels p[0] to p[7] where `mask` has a byte 0xFF take the byte of `fill`; the rest stay.
inline void masked_store(uint8_t* p, uint64_t mask, uint64_t fill) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v ^= (v ^ fill) & mask;
    std::memcpy(p, &v, 8);
}

template <int REACH>
inline void stamp_rows(uint8_t* centre, const uint64_t* masks, uint8_t a) {
    const uint64_t fill = a * 0x0101010101010101ULL;
    uint8_t* p = centre - REACH * SCREEN_WIDTH - REACH;
#pragma GCC unroll 8
    for (int row = 0; row < 2 * REACH + 1; ++row, p += SCREEN_WIDTH)
        masked_store(p, masks[row], fill);
}

// The text column of each pixel column's cell, as row bits.
struct CellColumns {
    ColumnBits of[TEXT_COLUMNS];
    CellColumns() {
        for (int column = 0; column < TEXT_COLUMNS; ++column)
            of[column] = column_bits(column, column);
    }
};
const CellColumns CELL_COLUMNS;
}  // namespace

constexpr Surface::PlotColumn::CellTable Surface::PlotColumn::CELLS{};

Surface::PlotDots Surface::plot_dots_of(double dot_radius) {
    const bool small = std::fabs(dot_radius) <= SMALL_RING;
    return {std::bit_cast<uint64_t>(dot_radius),
            small && dot_stamp(dot_radius).shape == StampShape::DOT_OF_TWO};
}

void Surface::column_dot(PlotColumn column, double y, int attribute) {
    // Dots are stamped when small and within the surface's columns: a row store reaches 8
    // pixels from `reach` left of the centre.
    if (column.placed_ && std::fabs(column.dot_radius_) <= SMALL_RING &&
        std::fabs(y) < COORDINATE_LIMIT) {
        const Stamp& stamp = dot_stamp(column.dot_radius_);
        const int reach = stamp.reach;
        const int64_t cx = column.cx_, cy = round_half_away(y);
        const int64_t left = cx - reach, top = cy - reach, bottom = cy + reach;
        if (stamp.shape != StampShape::POINTS && left >= 0 && left + 8 <= SCREEN_WIDTH &&
            static_cast<uint64_t>(top) <= static_cast<uint64_t>(SCREEN_HEIGHT - 1 - 2 * reach)) {
            // The text columns that the dot touches: one or two, as it is narrower than a cell.
            // Shorter than a text row, it lies in the one or two rows of its top and bottom.
            const ColumnBits first = CELL_COLUMNS.of[left / CELL_WIDTH];
            const ColumnBits last = CELL_COLUMNS.of[(cx + reach) / CELL_WIDTH];
            const PendingRow& upper = pending_[top / CELL_HEIGHT];
            const PendingRow& lower = pending_[bottom / CELL_HEIGHT];
            if (((upper.low | lower.low) & (first.low | last.low)) |
                ((upper.high | lower.high) & (first.high | last.high)))
                flush_pixels(left, top, cx + reach, bottom);
            const int64_t py = static_cast<int64_t>(std::rint(y));
            const int64_t px = column.px_;
            if constexpr (SURFACE_CHECKS) {
                expect_drawn(px, px, py);
                for (int64_t row = top; row <= bottom; ++row) expect_drawn(left, cx + reach, row);
            }
            const auto a = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
            uint8_t* centre = pixels_.data() + cy * SCREEN_WIDTH + cx;
            const bool centred = column.centred_x_ && py == cy;
            // Else the centre pixel lies beside the rings' centre, within the stamp.
            if (!centred) centre[(py - cy) * SCREEN_WIDTH + (px - cx)] = a;
            const uint64_t* masks = centred ? stamp.row_masks_with_centre : stamp.row_masks;
            if (stamp.shape == StampShape::DOT_OF_TWO)
                PlotColumn::stamp_dot_of_two(centre, a, centred);
            else if (reach == 1)
                stamp_rows<1>(centre, masks, a);
            else if (reach == 2)
                stamp_rows<2>(centre, masks, a);
            else
                stamp_rows<3>(centre, masks, a);
            return;
        }
    }
    // Partly or wholly off the surface, or not stamped.
    draw_dot(column.x_, y, column.dot_radius_, attribute);
}

int Surface::pixel(int x, int y) const {
    assert(x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT);
    begin_drawing();
    flush_pixels(x, y, x, y);
    return pixels_[static_cast<size_t>(y) * SCREEN_WIDTH + static_cast<size_t>(x)];
}

Rgb Surface::rgb(int attribute) const {
    begin_drawing();
    return palette_.rgb(attribute);
}

void Surface::answer_calls(unsigned calls) const {
    if (calls & SurfaceHandOver::PICTURE) offer_picture();
    if (calls & SurfaceHandOver::PAUSE) {
        take_pause();
        hand_over_.begin_drawing();  // the drawing call goes on
    }
}

void Surface::take_pause() const {
    if (!hand_over_.take_pause_call() || !pause_wait_) return;
    // Suspended where it stands, with the surface free for the window meanwhile.
    hand_over_.hand_over();
    pause_wait_();
}

void Surface::copy_picture(Pixels& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette) const {
    flush_all();
    pixels = pixels_;
    palette = palette_.entries();
}

void Surface::offer_picture() const {
    const uint64_t now = generation_.load(std::memory_order_relaxed);
    hand_over_.offer([&] {
        // Unless the offered picture is still the newest.
        if (offered_.generation != now) {
            copy_picture(*offered_.pixels, offered_.palette);
            offered_.generation = now;
        }
        if (while_offering) while_offering();
    });
}

bool Surface::take_picture(std::unique_ptr<Pixels>& pixels,
                           std::array<Rgb, ATTRIBUTE_COUNT>& palette,
                           uint64_t& generation) const {
    // Cheap without the surface: the generation only says whether a copy is worth taking.
    if (generation_.load(std::memory_order_relaxed) == generation) return false;
    if (hand_over_.try_live_copy()) {
        const uint64_t now = generation_.load(std::memory_order_relaxed);
        const bool newer = now != generation;
        if (newer) {
            copy_picture(*pixels, palette);
            generation = now;
        }
        hand_over_.end_live_copy();
        return newer;
    }
    // The routine keeps the surface: the last picture it offered, if newer than ours, and a
    // request for the next. Generations only grow, so an older offer is one already shown.
    bool newer = false;
    if (hand_over_.try_offered_copy()) {
        if (offered_.generation > generation) {
            std::swap(pixels, offered_.pixels);
            palette = offered_.palette;
            generation = offered_.generation;
            offered_.generation = 0;
            newer = true;
        }
        hand_over_.end_offered_copy();
    }
    if (generation_.load(std::memory_order_relaxed) != generation) hand_over_.ask();
    return newer;
}

}  // namespace screen
