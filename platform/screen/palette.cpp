// The palette's start table and the 6-bit to 8-bit conversion.
#include "platform/screen/palette.h"

#include <cmath>

namespace screen {

namespace {
constexpr std::array<Rgb, ATTRIBUTE_COUNT> START_TABLE = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
}  // namespace

void Palette::reset() { entries_ = START_TABLE; }

uint8_t Palette::component_from_6bit(int c) {
    // These two constants are single-precision values: the scale is a little under 256/63 and
    // the offset a little under one half, so 63 lands on 255 and never on 256.
    double shown = std::nearbyint(c * 4.0634918212890625 - 0.49999991059303284);
    return static_cast<uint8_t>(shown < 0 ? 0 : shown > 255 ? 255 : shown);
}

void Palette::set_entry(int attribute, int64_t value) {
    Rgb& entry = entries_[attribute & (ATTRIBUTE_COUNT - 1)];
    entry.r = component_from_6bit(static_cast<int>(value & 0x3F));
    entry.g = component_from_6bit(static_cast<int>((value >> 8) & 0x3F));
    entry.b = component_from_6bit(static_cast<int>((value >> 16) & 0x3F));
}

}  // namespace screen
