// The pixels of a ring: for each offset d from its centre along one axis, the other axis at
// round(sqrt(r^2 - d^2)), ties to even, kept while |d| does not pass it. The same rule on both
// axes makes the ring symmetric in all eight octants; for a whole radius it is the midpoint
// circle.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace screen {

// Centres and radii beyond this cannot be handled with 64-bit pixel arithmetic; no such ring
// or point is needed on a 640 x 480 surface.
inline constexpr double COORDINATE_LIMIT = 1e15;
// Rings up to this radius are drawn from a list of their pixels; larger ones are walked over
// the surface's rows and columns only.
inline constexpr double SMALL_RING = 64;

// The other axis's offset at `d` along one axis, for a ring of `radius` (0 once d passes it).
int64_t ring_height(double radius, int64_t d);

// A small ring's pixels as offsets from its centre, each once and in order, and the same
// offsets within the 640-pixel-wide pixel array.
struct RingOffsets {
    double radius = std::numeric_limits<double>::quiet_NaN();  // none yet: equals no radius
    std::vector<std::pair<int, int>> offsets;
    std::vector<int> linear;
    int reach = 0;  // no offset lies further out on either axis
};
// For 0 <= radius <= SMALL_RING. The plot draws the same few radii over and over: the last
// ones are kept, for the calling thread.
const RingOffsets& small_ring(double radius);
// The rings of a plotted dot as one set of pixels: the ring of |dot_radius|, and those of radius
// 1 and 2 when `dot_radius` is above 1 and above 2. They are drawn in one colour, so their
// order does not matter and each pixel is drawn once. For |dot_radius| <= SMALL_RING; `radius`
// holds `dot_radius` as given. The last ones are kept, for the calling thread.
const RingOffsets& dot_rings(double dot_radius);

}  // namespace screen
