// Tests of masked number output: field finding, exact rounding, alignment and widening.
#include "platform/screen/masked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <vector>
#include <string>

#include "platform/screen/errors.h"

namespace screen {
namespace {

// Runs f and returns the code of any StepError it throws, or -1 if it returns normally. Other
// exceptions propagate.
template <typename F>
int raised_code(F f) {
    try {
        f();
    } catch (const StepError& e) {
        return e.code;
    }
    return -1;
}

// Kibplot's channel read-outs: the calibrated value times 16 (or 55), over 4096.
struct ReadoutCase {
    const char* mask;
    int32_t channel_value;
    int32_t factor;
    const char* expected;
};

// Worked cases: 32 x 16 / 4096 = 0.125 is a tie and rounds to 0.13. -1 x 16 / 4096 = -0.0039 keeps
// its minus sign at -0.00. -2560 x 16 / 4096 = -10 makes a 3-character body in 2 positions, so a
// '%' is added.
const ReadoutCase READOUT_CASES[] = {
    {"##.## V  ", 0, 16, " 0.00 V  "},
    {"##.## V  ", 256, 16, " 1.00 V  "},
    {"##.## V  ", 32, 16, " 0.13 V  "},
    {"##.## V  ", -32, 16, "-0.13 V  "},
    {"##.## V  ", -1, 16, "-0.00 V  "},
    {"##.## V  ", 4400, 16, "17.19 V  "},
    {"##.## V  ", 25600, 16, "%100.00 V  "},
    {"##.## A  ", -2560, 16, "%-10.00 A  "},
    {"##.## A  ", -2557, 16, "-9.99 A  "},
    {"##.## C  ", 4096, 55, "55.00 C  "},
    {"##.## C  ", 1, 55, " 0.01 C  "},
};

TEST(PrintUsingExtended, ChannelReadouts) {
    for (const ReadoutCase& c : READOUT_CASES) {
        long double value = static_cast<long double>(c.channel_value * c.factor) / 4096;
        EXPECT_EQ(print_using_extended(c.mask, value), c.expected) << c.channel_value;
    }
}

struct ExtendedCase {
    const char* mask;
    long double value;
    const char* expected;
};

TEST(PrintUsingExtended, RoundsHalfAwayOnExactValue) {
    // 0.0625 rounds down because the digit after the second decimal is 2. The value just below 0.5
    // shows that only the exact tie rounds up.
    const ExtendedCase cases[] = {
        {"##.##", 0.125L, " 0.13"},
        {"##.##", -0.125L, "-0.13"},
        {"##.##", 0.375L, " 0.38"},
        {"##.##", 0.0625L, " 0.06"},
        {"#", 0.5L, "1"},
        {"#", 2.5L, "3"},
        {"##", -2.5L, "-3"},
        {"#", std::nextafter(0.5L, 0.0L), "0"},
    };
    for (const ExtendedCase& c : cases) {
        EXPECT_EQ(print_using_extended(c.mask, c.value), c.expected) << c.mask << ' ' << c.value;
    }
}

TEST(PrintUsingExtended, FieldAndSurroundingText) {
    // In "Seq. ###" the point is followed by a blank, so it is text. In "x ## y ##" only the first
    // field is filled. For ".##" the body "0" is wider than zero positions and is dropped.
    const ExtendedCase cases[] = {
        // The "0" before the point gives way to the sign when only one position is left.
        {"#.##", -0.5L, "-.50"},
        {"#.##", 0.5L, "0.50"},
        {".##", 0.25L, ".25"},
        {"#.##", 1.5L, "1.50"},
        // Without a point the 0 always shows.
        {"#### ", 0, "   0 "},
        {"#### ", -0.0L, "   0 "},
        {"##.", 12, "12."},
        {"Seq. ###", 5, "Seq.   5"},
        {"##.##.#", 1.5L, " 1.50.#"},
        {"x ## y ##", 7, "x  7 y ##"},
        {"V=.## V", 0.5L, "V=.50 V"},
    };
    for (const ExtendedCase& c : cases) {
        EXPECT_EQ(print_using_extended(c.mask, c.value), c.expected) << c.mask << ' ' << c.value;
    }
}

// Numbers too large, too small or too finely masked for the integer rounding.
TEST(PrintUsingExtended, ExtremeMagnitudesAndDecimals) {
    // 2^-21 has 21 fraction digits ending in 125. At 20 decimals the final 5 decides and rounds
    // ...03125 up to ...0313, while 21 decimals print it exactly.
    const ExtendedCase cases[] = {
        {"#", std::ldexp(1.0L, 130), "%1361129467683753853853498429727072845824"},
        {"##.##", 1e-30L, " 0.00"},
        {"##.##", -1e-30L, "-0.00"},
        {"#.####################", std::ldexp(1.0L, -21), "0.00000047683715820313"},
        {"#.####################", -std::ldexp(1.0L, -21), "-.00000047683715820313"},
        {"#.#####################", std::ldexp(1.0L, -21), "0.000000476837158203125"},
    };
    for (const ExtendedCase& c : cases) {
        EXPECT_EQ(print_using_extended(c.mask, c.value), c.expected) << c.mask << ' ' << c.value;
    }
}

struct SingleCase {
    const char* mask;
    float value;
    const char* expected;
};

TEST(PrintUsingSingle, RawCounts) {
    // Halves round away from zero: 12.5 gives 13 and -2.5 gives -3. A value that rounds to zero
    // keeps its sign, -0.4 giving "-0", while -0.0 shows none. Large singles print their exact
    // stored digits.
    const SingleCase cases[] = {
        {"#### ", 12.5f, "  13 "},
        {"#### ", -2.5f, "  -3 "},
        {"#### ", 4095, "4095 "},
        {"#### ", 10000, "%10000 "},
        {"#### ", -123, "-123 "},
        {"#### ", -1000, "%-1000 "},
        {"#### ", 0.4f, "   0 "},
        {"#### ", -0.4f, "  -0 "},
        {"#### ", -0.0f, "   0 "},
        {"Seq  #### ", 255, "Seq   255 "},
        {"Sw   ####", -1, "Sw     -1"},
        // 1.005 and 2.675 lie below the tie as singles.
        {"#.##", 1.005f, "1.00"},
        {"#.##", 2.675f, "2.67"},
        {"#### ", 1e20f, "%100000002004087734272 "},
        {"#", std::numeric_limits<float>::max(), "%340282346638528859811704183484516925440"},
    };
    for (const SingleCase& c : cases) {
        EXPECT_EQ(print_using_single(c.mask, c.value), c.expected) << c.mask << ' ' << c.value;
    }
}

// Infinities and NaN raise ILLEGAL_FUNCTION_CALL from both the single and the extended printer.
TEST(PrintUsing, NonFiniteValueRaisesIllegalFunctionCall) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float value : {infinity, -infinity, nan}) {
        EXPECT_EQ(raised_code([&] { print_using_single("#### ", value); }), ILLEGAL_FUNCTION_CALL);
        EXPECT_EQ(raised_code([&] { print_using_extended("##.## V  ", value); }),
                  ILLEGAL_FUNCTION_CALL);
    }
}

// "Dev. " has a point followed by a blank and no '#', and "" has nothing at all, so neither has a
// field.
TEST(PrintUsing, MaskWithoutFieldRaisesIllegalFunctionCall) {
    EXPECT_EQ(raised_code([] { print_using_integer("Dev. ", 3); }), ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(raised_code([] { print_using_extended("", 3); }), ILLEGAL_FUNCTION_CALL);
}

struct IntegerCase {
    const char* mask;
    int64_t value;
    const char* expected;
};

TEST(PrintUsingInteger, Readouts) {
    // The int64 extremes print in full after a '%', since 20 characters exceed the 4 positions.
    const IntegerCase cases[] = {
        {"Seq  #### ", 255, "Seq   255 "},
        {"Dev  ####", 3, "Dev     3"},
        {"Sw   ####", 18, "Sw     18"},
        {"Sw   ####", -1, "Sw     -1"},
        {"Dev  ####", 0, "Dev     0"},
        {"#### ", 10000, "%10000 "},
        {"####", std::numeric_limits<int64_t>::min(), "%-9223372036854775808"},
        {"####", std::numeric_limits<int64_t>::max(), "%9223372036854775807"},
        {"##.##", 5, " 5.00"},
        {"##.##", -7, "-7.00"},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(print_using_integer(c.mask, c.value), c.expected) << c.mask << ' ' << c.value;
    }
}

// The single and integer tests of a fit range stand for the extended one without converting:
// they must agree with it for every value, at the bounds' neighbours above all.
TEST(FitRange, NarrowTestsAgreeWithTheExtendedOne) {
    // A fixed seed keeps the random bit patterns the same on every run.
    std::mt19937_64 random(5);
    // The test needs fit_range to return even for "abc", which has no field.
    std::vector<std::string> masks = {"##.## V  ", "Seq  #### ", "#### ", "#", "##", ".##", "abc"};
    for (int p = 3; p <= 19; ++p) masks.push_back(std::string(static_cast<size_t>(p), '#'));
    for (const std::string& mask : masks) {
        const FitRange range = fit_range(mask);
        // Infinities, NaN and far-out values check that the narrow tests agree with the extended
        // one outside any finite bound as well.
        std::vector<float> singles = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e30f, -1e30f};
        std::vector<int64_t> integers = {0, std::numeric_limits<int64_t>::max(),
                                         std::numeric_limits<int64_t>::min()};
        for (long double bound : {range.lowest, range.highest}) {
            const float near = static_cast<float>(bound);
            singles.insert(singles.end(), {near, std::nextafter(near, INFINITY),
                                           std::nextafter(near, -INFINITY)});
            // The cast truncates toward zero; whole - 1, whole and whole + 1 straddle each bound.
            const auto whole = static_cast<int64_t>(bound);
            integers.insert(integers.end(), {whole - 1, whole, whole + 1});
        }
        for (int i = 0; i < 20000; ++i) {
            const uint64_t bits = random();
            float single;
            const auto word = static_cast<uint32_t>(bits);
            std::memcpy(&single, &word, sizeof single);
            singles.push_back(single);
            // Shifting by bits % 64 spreads the integers over all magnitudes; the low 32 bits give
            // an arbitrary float pattern.
            integers.push_back(static_cast<int64_t>(bits) >> (bits % 64));
        }
        // ASSERT stops at the first disagreement, so one bad mask does not flood the log.
        for (float value : singles)
            ASSERT_EQ(range.holds(value), range.holds(static_cast<long double>(value)))
                << mask << " " << value;
        for (int64_t value : integers)
            ASSERT_EQ(range.holds(value), range.holds(static_cast<long double>(value)))
                << mask << " " << value;
    }
}

}  // namespace
}  // namespace screen
