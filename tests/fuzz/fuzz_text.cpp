// string_value, the three masked outputs and printing, on arbitrary text.
#include <cmath>
#include <cstring>

#include "platform/screen/masked.h"
#include "platform/screen/text.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The field of "##.##"-like masks: the number of '#' before and after the point.
void check_masked(const std::string& text, const std::string& mask) {
    fuzzing::check(text.size() >= mask.size(), "at least the mask's length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    screen::Reading reading = screen::read_number_text(text);
    fuzzing::check(!std::isnan(reading.value), "a reading is never NaN");
    if (reading.overflow) fuzzing::check(reading.value == 0, "an overflow reads 0");

    // A mask from the first bytes, a value from the reading.
    size_t split = size > 0 ? data[0] % 12 : 0;
    std::string mask = text.substr(0, std::min(split, text.size()));
    for (char& c : mask)
        if (c == '#' || c == '.') c = '_';  // the prefix is literal text, not a second field
    mask += "##.## ";
    try {
        long double value = reading.value;
        std::string shown = screen::print_using_extended(mask, value);
        check_masked(shown, mask);
        if (std::fabs(value) < 99.995L && !std::signbit(value)) {
            // A value that fits comes back within half a hundredth.
            size_t field = mask.size() - 6;
            long double back = std::strtold(shown.c_str() + field, nullptr);
            fuzzing::check(std::fabs(back - value) <= 0.005L + 1e-12L, "round trip");
        }
        check_masked(screen::print_using_single("#### ", static_cast<float>(value)), "#### ");
        check_masked(screen::print_using_integer("Seq  #### ", static_cast<int64_t>(size) - 5000),
                     "Seq  #### ");
    } catch (const screen::StepError& error) {
        fuzzing::check(error.code == screen::ILLEGAL_FUNCTION_CALL, "only error 5");
    }

    screen::HeadlessBackend backend;
    screen::Surface surface(backend);
    surface.set_screen_mode();
    surface.locate_cursor(size > 0 ? data[0] % 30 + 1 : 1, size > 1 ? data[1] % 80 + 1 : 1);
    surface.wrap_before_print(text);
    surface.print_string(text);
    fuzzing::check_surface(surface);
    return 0;
}
