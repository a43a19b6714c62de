// The drawing primitives: pixels, lines, boxes, rings and plotted dots. Every one first draws
// the pending cells under what it covers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/screen/rings.h"
#include "platform/screen/surface.h"

namespace screen {

namespace {

bool to_pixel(double v, int64_t& out) {
    if (!(std::fabs(v) < COORDINATE_LIMIT)) return false;  // also false for NaN
    out = static_cast<int64_t>(std::rint(v));  // the default rounding: ties to even
    return true;
}

// Half away from zero, for a value below COORDINATE_LIMIT. There the whole part and the rest
// are exact in a double, so this is std::round without a call into the maths library.
int64_t round_half_away(double v) {
    auto whole = static_cast<int64_t>(v);  // towards zero
    const double rest = v - static_cast<double>(whole);
    if (rest >= 0.5) ++whole;
    else if (rest <= -0.5) --whole;
    return whole;
}

// A ring's centre, rounded half away from zero; false when off the 64-bit range.
bool ring_centre(double fx, double fy, int64_t& cx, int64_t& cy) {
    if (!(std::fabs(fx) < COORDINATE_LIMIT) || !(std::fabs(fy) < COORDINATE_LIMIT)) return false;
    cx = round_half_away(fx);
    cy = round_half_away(fy);
    return true;
}

}  // namespace

inline void Surface::plot(int64_t x, int64_t y, uint8_t attribute) {
    if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) {
        if constexpr (SURFACE_CHECKS) pending_.expect_drawn(x, x, y);
        pixels_[static_cast<size_t>(y) * SCREEN_WIDTH + static_cast<size_t>(x)] = attribute;
    }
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
    if constexpr (SURFACE_CHECKS) pending_.expect_drawn(x1, x2, y);
    std::memset(pixels_.data() + y * SCREEN_WIDTH + x1, attribute,
                static_cast<size_t>(x2 - x1 + 1));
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
    // The rows from y1 to y2 that lie on the surface.
    const int64_t top = std::max<int64_t>(y1, 0), bottom = std::min<int64_t>(y2, SCREEN_HEIGHT - 1);
    if (kind == LineKind::FILLED_BOX) {
        for (int64_t y = top; y <= bottom; ++y) span(x1, x2, y, a);
        return;
    }
    if (kind == LineKind::BOX) {
        span(x1, x2, y1, a);
        span(x1, x2, y2, a);
        for (int64_t y = top; y <= bottom; ++y) {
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
        for (int64_t y = top; y <= bottom; ++y) plot(x1, y, a);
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

void Surface::offsets(int64_t cx, int64_t cy, const RingOffsets& ring, uint8_t a) {
    if (cx >= ring.reach && cx < SCREEN_WIDTH - ring.reach && cy >= ring.reach &&
        cy < SCREEN_HEIGHT - ring.reach) {
        // Wholly on the surface, as nearly every plotted dot is.
        uint8_t* centre = pixels_.data() + cy * SCREEN_WIDTH + cx;
        if constexpr (SURFACE_CHECKS)
            for (auto [dx, dy] : ring.offsets) pending_.expect_drawn(cx + dx, cx + dx, cy + dy);
        for (int offset : ring.linear) centre[offset] = a;
    } else {
        for (auto [dx, dy] : ring.offsets) plot(cx + dx, cy + dy, a);
    }
}

void Surface::ring(int64_t cx, int64_t cy, double radius, uint8_t a) {
    if (radius <= SMALL_RING) {
        const RingOffsets& ring = small_ring(radius);
        flush_pixels(cx - ring.reach, cy - ring.reach, cx + ring.reach, cy + ring.reach);
        offsets(cx, cy, ring, a);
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


void Surface::draw_dot(double x, double y, double dot_radius, int attribute) {
    begin_drawing();
    touch();
    dot(x, y, dot_radius, static_cast<uint8_t>(attribute & (ATTRIBUTE_COUNT - 1)));
}

void Surface::dot(double x, double y, double dot_radius, uint8_t a) {
    // The centre pixel and the rings' centre lie within the same bounds: both or neither.
    int64_t px, py;
    if (!to_pixel(x, px) || !to_pixel(y, py)) return;
    const int64_t cx = round_half_away(x), cy = round_half_away(y);
    const double radius = std::fabs(dot_radius);
    if (radius <= SMALL_RING) {
        // A small dot's rings are one set of pixels, drawn after one flush of all they cover,
        // which also covers the centre pixel: it lies at most one pixel from their centre.
        const RingOffsets& rings = dot_rings(dot_radius);
        const int64_t reach = std::max(rings.reach, 1);
        flush_pixels(cx - reach, cy - reach, cx + reach, cy + reach);
        plot(px, py, a);
        offsets(cx, cy, rings, a);
        return;
    }
    flush_pixels(px, py, px, py);
    plot(px, py, a);
    if (!std::isnan(radius)) ring(cx, cy, radius, a);
    if (dot_radius > 1) ring(cx, cy, 1, a);
    if (dot_radius > 2) ring(cx, cy, 2, a);
}

}  // namespace screen
