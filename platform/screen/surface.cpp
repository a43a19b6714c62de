// Text drawing, scrolling and the drawing primitives on the 640 x 480 attribute surface.
#include "platform/screen/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    out = static_cast<int64_t>(std::nearbyint(v));        // ties to even
    return true;
}

// A ring as a set of offsets from its centre: for each offset d along one axis, the other
// axis at round(sqrt(r^2 - d^2)), ties to even, kept while |d| does not pass it. The same rule
// on both axes makes the ring symmetric in all eight octants; for a whole radius it is the
// midpoint circle.
int64_t ring_height(double radius, int64_t d) {
    double rest = radius * radius - static_cast<double>(d) * static_cast<double>(d);
    if (rest <= 0) return 0;
    double h = std::nearbyint(std::sqrt(rest));
    // Past the limit the point is off the surface either way.
    return h > COORDINATE_LIMIT ? static_cast<int64_t>(COORDINATE_LIMIT) : static_cast<int64_t>(h);
}

struct RingOffsets {
    double radius = -1;
    std::vector<std::pair<int, int>> offsets;
};

constexpr double SMALL_RING = 64;

const std::vector<std::pair<int, int>>& small_ring(double radius) {
    // The plot draws the same few radii over and over; keep the last ones.
    thread_local RingOffsets cache[4];
    thread_local int next = 0;
    for (auto& entry : cache)
        if (entry.radius == radius) return entry.offsets;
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
    std::sort(entry.offsets.begin(), entry.offsets.end());
    entry.offsets.erase(std::unique(entry.offsets.begin(), entry.offsets.end()),
                        entry.offsets.end());
    return entry.offsets;
}

}  // namespace

Surface::Surface(Backend& backend) : backend_(backend) {}

void Surface::clear_locked() {
    pixels_.fill(0);
    row_ = 1;
    column_ = 1;
    touch();
}

void Surface::set_screen_mode() {
    std::lock_guard lock(mutex_);
    palette_.reset();
    foreground_ = 15;
    clear_locked();
}

void Surface::clear_screen() {
    std::lock_guard lock(mutex_);
    clear_locked();
}

void Surface::set_palette_entry(int attribute, int64_t value) {
    std::lock_guard lock(mutex_);
    palette_.set_entry(attribute, value);
    touch();
}

void Surface::set_color(int attribute) {
    std::lock_guard lock(mutex_);
    foreground_ = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
}

void Surface::locate_cursor(int row, int column) {
    std::lock_guard lock(mutex_);
    row_ = std::clamp(row, 1, TEXT_ROWS);
    column_ = std::clamp(column, 1, TEXT_COLUMNS);
}

void Surface::wrap_before_print(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (column_ != 1 && column_ + static_cast<int64_t>(text.size()) - 1 > TEXT_COLUMNS) new_row();
}

void Surface::scroll() {
    constexpr size_t ROW_BYTES = static_cast<size_t>(SCREEN_WIDTH) * CELL_HEIGHT;
    uint8_t* base = pixels_.data();
    std::memmove(base, base + ROW_BYTES, ROW_BYTES * (LAST_SCROLLING_ROW - 1));
    std::memset(base + ROW_BYTES * (LAST_SCROLLING_ROW - 1), 0, ROW_BYTES);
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

void Surface::put_glyph(uint8_t code) {
    const uint64_t ink = 0x0101010101010101ULL * foreground_;
    uint8_t* cell = pixels_.data() + static_cast<size_t>(row_ - 1) * CELL_HEIGHT * SCREEN_WIDTH +
                    static_cast<size_t>(column_ - 1) * CELL_WIDTH;
    const uint8_t* glyph = FONT_GLYPHS[code];
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        uint64_t row = ink & GLYPH_MASKS.masks[glyph[y]];
        std::memcpy(cell + static_cast<size_t>(y) * SCREEN_WIDTH, &row, 8);
    }
}

void Surface::put_char(uint8_t code) {
    if (column_ > TEXT_COLUMNS) new_row();
    put_glyph(code);
    ++column_;
}

void Surface::print_string(std::string_view text) {
    std::unique_lock lock(mutex_);
    for (unsigned char c : text) {
        switch (c) {
        case 7:  // bell: a short pause, with the surface free for the presenter meanwhile
            lock.unlock();
            backend_.wait(PAUSE_SECONDS);
            lock.lock();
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
            clear_locked();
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
        default:
            put_char(c);
        }
    }
    touch();
}

void Surface::set_pixel(double x, double y, int attribute) {
    int64_t px, py;
    if (!to_pixel(x, px) || !to_pixel(y, py)) return;
    std::lock_guard lock(mutex_);
    plot(px, py, static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1)));
    touch();
}

void Surface::span(int64_t x1, int64_t x2, int64_t y, uint8_t attribute) {
    if (y < 0 || y >= SCREEN_HEIGHT) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, SCREEN_WIDTH - 1);
    if (x1 > x2) return;
    std::memset(pixels_.data() + y * SCREEN_WIDTH + x1, attribute, static_cast<size_t>(x2 - x1 + 1));
}

void Surface::draw_line(double fx1, double fy1, double fx2, double fy2, int attribute,
                        LineKind kind) {
    int64_t x1, y1, x2, y2;
    if (!to_pixel(fx1, x1) || !to_pixel(fy1, y1) || !to_pixel(fx2, x2) || !to_pixel(fy2, y2))
        return;
    const uint8_t a = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
    std::lock_guard lock(mutex_);
    touch();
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

void Surface::draw_circle(double fx, double fy, double radius, int attribute) {
    if (!(std::fabs(fx) < COORDINATE_LIMIT) || !(std::fabs(fy) < COORDINATE_LIMIT)) return;
    radius = std::fabs(radius);
    if (std::isnan(radius)) return;
    const int64_t cx = static_cast<int64_t>(std::round(fx));  // half away from zero
    const int64_t cy = static_cast<int64_t>(std::round(fy));
    const uint8_t a = static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1));
    std::lock_guard lock(mutex_);
    touch();
    if (radius <= SMALL_RING) {
        for (auto [dx, dy] : small_ring(radius)) plot(cx + dx, cy + dy, a);
        return;
    }
    // A large ring: walk only the columns and rows of the surface, so the cost does not grow
    // with the radius.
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

int Surface::pixel(int x, int y) const {
    std::lock_guard lock(mutex_);
    return pixels_[static_cast<size_t>(y) * SCREEN_WIDTH + static_cast<size_t>(x)];
}

Rgb Surface::rgb(int attribute) const {
    std::lock_guard lock(mutex_);
    return palette_.rgb(attribute);
}

bool Surface::snapshot(Pixels& pixels, std::array<Rgb, ATTRIBUTE_COUNT>& palette,
                       uint64_t& generation) const {
    std::lock_guard lock(mutex_);
    uint64_t now = generation_.load(std::memory_order_relaxed);
    if (now == generation) return false;
    pixels = pixels_;
    palette = palette_.entries();
    generation = now;
    return true;
}

}  // namespace screen
