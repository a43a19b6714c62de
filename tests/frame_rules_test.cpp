// The conversions both programs apply to a line's readings: rounding to 64 bits and the
// 32-bit rule, at the edges of their ranges.
#include <gtest/gtest.h>

#include <algorithm>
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

// Every code in every column of lines of every length up to 32: a code above 111 becomes the
// character 64 codes lower in columns 6 to 29, any other stays, and columns 1 to 5 and from 30
// on never change. Each of columns 6 to 29 that the line lacks fails a step of its own with an
// illegal function call.
TEST(FrameRules, UnshiftingRewritesEveryCodeAboveOneHundredEleven) {
    for (size_t length = 0; length <= 32; ++length) {
        screen::HeadlessBackend backend;
        screen::Runtime runtime(backend);
        for (int code = 0; code < 256; ++code) {
            // Across the codes, each column meets every code, the 112 of 'p' included.
            std::string line(length, ' ');
            for (size_t i = 0; i < length; ++i)
                line[i] = static_cast<char>((code + 37 * i) % 256);
            std::string expected = line;
            for (size_t at = 5; at < 29 && at < length; ++at) {
                const auto was = static_cast<unsigned char>(expected[at]);
                if (was > 111) expected[at] = static_cast<char>(was - 64);
            }
            backend.messages.clear();
            common::unshift_frame(runtime, line, 452);
            ASSERT_EQ(line, expected) << "code " << code << " in a line of " << length;
            const size_t missing = length >= 29 ? 0 : 29 - std::max<size_t>(length, 5);
            ASSERT_EQ(backend.messages.size(), missing) << "a line of " << length;
            for (const screen::HeadlessBackend::Message& message : backend.messages) {
                EXPECT_EQ(message.caption, "Unhandled Error #5");
                EXPECT_EQ(message.text.rfind("Line:452\n", 0), 0u) << message.text;
            }
        }
    }
}

}  // namespace
