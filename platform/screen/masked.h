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
    bool holds(long double value) const { return value >= lowest && value <= highest; }
};
FitRange fit_range(std::string_view mask);

}  // namespace screen
