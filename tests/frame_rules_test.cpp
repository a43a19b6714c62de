// The conversions both programs apply to a line's readings: rounding to 64 bits and the
// 32-bit rule, at the edges of their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/frame_line.h"
#include "platform/screen/headless.h"

namespace {

struct RoundCase {
    long double value;
    bool fits;
    int64_t rounded;
};

const RoundCase ROUND_CASES[] = {
    {12.5L, true, 12},
    {13.5L, true, 14},
    {-0.5L, true, 0},
    {-1.5L, true, -2},
    {9223372036854775807.0L, true, std::numeric_limits<int64_t>::max()},
    {9223372036854775807.5L, false, 0},  // ties to the even 2^63, one past the range
    {9223372036854775807.25L, true, std::numeric_limits<int64_t>::max()},
    {-9223372036854775808.0L, true, std::numeric_limits<int64_t>::min()},
    {-9223372036854775809.0L, false, 0},
    {9e99L, false, 0},
    {std::numeric_limits<long double>::infinity(), false, 0},
    {-std::numeric_limits<long double>::infinity(), false, 0},
    {std::numeric_limits<long double>::quiet_NaN(), false, 0},
};

TEST(FrameRules, RoundsToNearestEvenWithinTheSigned64BitRange) {
    for (const RoundCase& c : ROUND_CASES) {
        SCOPED_TRACE(static_cast<double>(c.value));
        int64_t result = 0;
        ASSERT_EQ(common::round_to_int64(c.value, result), c.fits);
        if (c.fits) {
            EXPECT_EQ(result, c.rounded);
        }
    }
}

struct Int32Case {
    long double value;
    int32_t low_bits;
};

const Int32Case INT32_CASES[] = {
    {5e9L, static_cast<int32_t>(5000000000LL - 4294967296LL)},
    {4095.0L * 1048576.0L, -1048576},
    {-1.0L, -1},
    {2147483648.0L, std::numeric_limits<int32_t>::min()},
    {9e99L, 0},
    {1e300L, 0},
};

TEST(FrameRules, TheThirtyTwoBitRuleKeepsTheLowBits) {
    for (const Int32Case& c : INT32_CASES) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(common::to_int32(c.value), c.low_bits);
    }
}

// Every code in every unshifted column: a code above 111 becomes the character 64 codes lower,
// any other stays, and columns 1 to 5 and from 30 on never change.
TEST(FrameRules, UnshiftingRewritesEveryCodeAboveOneHundredEleven) {
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend);
    for (int code = 0; code < 256; ++code) {
        for (int column = 1; column <= 32; ++column) {
            std::string line(32, 'p');  // 'p' (112) becomes '0'
            line[static_cast<size_t>(column - 1)] = static_cast<char>(code);
            std::string expected = line;
            for (int c = 6; c <= 29; ++c) {
                unsigned char was = static_cast<unsigned char>(expected[static_cast<size_t>(c - 1)]);
                if (was > 111) expected[static_cast<size_t>(c - 1)] = static_cast<char>(was - 64);
            }
            common::unshift_frame(runtime, line, 452);
            ASSERT_EQ(line, expected) << "code " << code << " at column " << column;
        }
    }
    EXPECT_TRUE(backend.messages.empty());
}

}  // namespace
