// Masked number output: the text that a mask such as "##.## V  " or "#### " makes of a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// Each returns the mask's characters before the field, the number right-aligned in the field's
// "#" positions with as many decimals as there are "#" after a "." in the field, and the
// mask's characters after the field. The number is rounded half away from zero on its exact
// binary value. A negative number takes a position for "-"; an integer part of 0 shows "0"
// before the point when a position is free. A number that does not fit widens the field and
// is preceded by "%". A value that is not finite raises ILLEGAL_FUNCTION_CALL.
// The field starts at the first "#", or at a "." right before a "#", and runs over "#"
// characters and at most one "."; a mask without a field raises ILLEGAL_FUNCTION_CALL.
std::string print_using_integer(std::string_view mask, int64_t value);
std::string print_using_single(std::string_view mask, float value);
std::string print_using_extended(std::string_view mask, long double value);

// The values whose masked text surely has the mask's own length, because they fit the field
// whatever their rounding: lowest <= value <= highest. Known without forming the text, so a
// print can place the cursor at once and form the text later. Empty (lowest > highest) for a
// mask without a field, whose output raises. Values outside may fit too; only forming the
// text tells.
struct FitRange {
    long double lowest;
    long double highest;
    // The same bounds for the narrower types, so that their test needs no conversion: a single
    // or an integer lies within these exactly when it lies within the extended ones.
    float lowest_single = 1, highest_single = 0;
    int64_t lowest_integer = 1, highest_integer = 0;
    bool holds(long double value) const { return value >= lowest && value <= highest; }
    bool holds(float value) const { return value >= lowest_single && value <= highest_single; }
    bool holds(int64_t value) const { return value >= lowest_integer && value <= highest_integer; }
};
FitRange fit_range(std::string_view mask);

// A mask read once, for a read-out that prints it on every line: its text, and whether a
// print may keep it as mask and value and form the text later (a mask of up to 16 bytes, with
// a field and without a control byte), with the values for which it may.
class Mask {
public:
    static constexpr size_t KEPT_SIZE = 16;

    explicit Mask(std::string_view text);
    std::string_view text() const { return text_; }
    bool keepable() const { return keepable_; }
    const FitRange& fit() const { return fit_; }
    // The first KEPT_SIZE bytes, padded with zeros, for a print to copy.
    const char* kept_bytes() const { return kept_; }

private:
    std::string text_;
    FitRange fit_{1, 0};
    bool keepable_ = false;
    alignas(8) char kept_[KEPT_SIZE] = {};
};

}  // namespace screen
