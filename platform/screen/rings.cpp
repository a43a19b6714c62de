// The pixels of rings.
#include "platform/screen/rings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/screen/constants.h"

namespace screen {

int64_t ring_height(double radius, int64_t d) {
    double rest = radius * radius - static_cast<double>(d) * static_cast<double>(d);
    if (rest <= 0) return 0;
    double h = std::rint(std::sqrt(rest));
    // Past the limit the point is off the surface either way.
    return h > COORDINATE_LIMIT ? static_cast<int64_t>(COORDINATE_LIMIT) : static_cast<int64_t>(h);
}

const RingOffsets& small_ring(double radius) {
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
    std::sort(entry.offsets.begin(), entry.offsets.end());
    entry.offsets.erase(std::unique(entry.offsets.begin(), entry.offsets.end()),
                        entry.offsets.end());
    entry.linear.clear();
    entry.reach = 0;
    for (auto [dx, dy] : entry.offsets) {
        entry.linear.push_back(dy * SCREEN_WIDTH + dx);
        entry.reach = std::max({entry.reach, std::abs(dx), std::abs(dy)});
    }
    return entry;
}

}  // namespace screen
