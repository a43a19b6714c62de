// The 16-entry palette: the colour that each attribute stands for.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/constants.h"

namespace screen {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

class Palette {
public:
    Palette() { reset(); }
    // The start table: black, blue, green, cyan, red, magenta, brown, light grey, and their
    // bright forms.
    void reset();
    // One entry from a 6-bit colour value: blue in the high byte, green in the middle one, red
    // in the low byte, each 0 to 63.
    void set_entry(int attribute, int64_t value);
    Rgb rgb(int attribute) const { return entries_[attribute & (ATTRIBUTE_COUNT - 1)]; }
    const std::array<Rgb, ATTRIBUTE_COUNT>& entries() const { return entries_; }

    // The 8-bit component shown for a 6-bit one.
    static uint8_t component_from_6bit(int c);

private:
    std::array<Rgb, ATTRIBUTE_COUNT> entries_;
};

}  // namespace screen
