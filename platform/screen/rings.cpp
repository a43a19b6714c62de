// The pixels of rings.
#include "platform/screen/rings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/screen/constants.h"

namespace screen {

// std::rint rounds ties to even: radius 2.5 at d 0 gives sqrt 2.5, so 2; at d 1, sqrt(5.25) is
// about 2.29, so 2.
int64_t ring_height(double radius, int64_t d) {
    double rest = radius * radius - static_cast<double>(d) * static_cast<double>(d);
    if (rest <= 0) return 0;
    double h = std::rint(std::sqrt(rest));
    // Past the limit the point is off the surface either way.
    return h > COORDINATE_LIMIT ? static_cast<int64_t>(COORDINATE_LIMIT) : static_cast<int64_t>(h);
}

namespace {
// Each pixel once and in order, the same offsets within the pixel array, and the reach.
void settle(RingOffsets& entry) {
    // The reflections repeat pixels on the axes and diagonals; radius 0 pushes (0, 0) four times,
    // and sort with unique keeps one.
    std::sort(entry.offsets.begin(), entry.offsets.end());
    entry.offsets.erase(std::unique(entry.offsets.begin(), entry.offsets.end()),
                        entry.offsets.end());
    entry.linear.clear();
    entry.reach = 0;
    for (auto [dx, dy] : entry.offsets) {
        // Added to a centre's index in the pixel array, this reaches the same pixel.
        entry.linear.push_back(dy * SCREEN_WIDTH + dx);
        entry.reach = std::max({entry.reach, std::abs(dx), std::abs(dy)});
    }
}
}  // namespace

const RingOffsets& small_ring(double radius) {
    // Four radii per thread, replaced in turn: a fifth new radius overwrites the oldest entry,
    // ending the life of references to it.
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
        // Only the octant where |d| does not pass the height is kept; the four reflections, over
        // both signs of d, give all eight.
        if (std::llabs(d) > h) continue;
        int dd = static_cast<int>(d), hh = static_cast<int>(h);
        entry.offsets.push_back({dd, hh});
        entry.offsets.push_back({dd, -hh});
        entry.offsets.push_back({hh, dd});
        entry.offsets.push_back({-hh, dd});
    }
    settle(entry);
    return entry;
}

const RingOffsets& dot_rings(double dot_radius) {
    // A replay draws every dot with the same radius.
    thread_local RingOffsets cache[2];
    thread_local int next = 0;
    for (const RingOffsets& entry : cache)
        if (entry.radius == dot_radius) return entry;
    RingOffsets& entry = cache[next];
    next = (next + 1) % 2;
    entry.radius = dot_radius;
    entry.offsets.clear();
    double radii[3] = {std::fabs(dot_radius)};
    int count = 1;
    if (dot_radius > 1) radii[count++] = 1;
    if (dot_radius > 2) radii[count++] = 2;
    for (int n = 0; n < count; ++n) {
        // Copied at once, before the next small_ring call can overwrite that cache entry.
        const RingOffsets& ring = small_ring(radii[n]);
        entry.offsets.insert(entry.offsets.end(), ring.offsets.begin(), ring.offsets.end());
    }
    // The three rings overlap; settle leaves each shared pixel once.
    settle(entry);
    return entry;
}

}  // namespace screen
