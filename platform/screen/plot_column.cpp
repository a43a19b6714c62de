// Which dot radius the plotted column stamps.
#include "platform/screen/plot_column.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/screen/rings.h"

namespace screen {

namespace {
// The pixel rows of the stamped dot, without its centre pixel, a bit per column from 2 left
// of the centre: the rings of radius 2 and 1.
constexpr uint8_t DOT_OF_TWO[5] = {0b01110, 0b10101, 0b11011, 0b10101, 0b01110};
}  // namespace

constexpr PlotColumn::CellTable PlotColumn::CELLS{};

bool PlotColumn::stamps(double dot_radius) {
    const double radius = std::fabs(dot_radius);
    if (!(radius <= SMALL_RING)) return false;  // NaN too
    // The rings that Surface::draw_dot draws for it.
    uint8_t rows[5] = {};
    for (auto [dx, dy] : dot_rings(dot_radius).offsets) {
        if (std::abs(dx) > 2 || std::abs(dy) > 2) return false;
        rows[dy + 2] |= static_cast<uint8_t>(1 << (2 - dx));
    }
    return std::equal(std::begin(rows), std::end(rows), std::begin(DOT_OF_TWO));
}

}  // namespace screen
