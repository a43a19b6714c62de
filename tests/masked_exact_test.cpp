// Masked number output checked against exact decimal arithmetic for many random values: the
// read-outs of both programs, the rounding ties and their neighbours, and widened fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/masked.h"

namespace screen {
namespace {

// A finite magnitude's exact decimal expansion: integer digits without leading zeros (empty
// for 0) and every fraction digit.
struct Decimal {
    std::string integer;
    std::string fraction;
};

// Digits of a big number held in base 10^9 limbs, least significant first.
std::string limb_digits(const std::vector<uint32_t>& limbs) {
    // The most significant limb is written without padding and each lower one is padded to nine
    // digits. For example, limbs {5, 12} give "12" + "000000005" = "12000000005". The vector must
    // not be empty.
    std::string out = std::to_string(limbs.back());
    // Counts i down from size - 2 to 0; the most significant limb is already in out.
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs[i]);
        out += std::string(9 - part.size(), '0') + part;
    }
    return out;
}

// Multiplies the limb number in place by factor, in base 10^9. Each product is below 10^9 times
// 2^32 plus the carry, so it fits in 64 bits for every factor used here (2^16 and below, 5^13 and
// 5).
void multiply(std::vector<uint32_t>& limbs, uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
        uint64_t v = uint64_t{limb} * factor + carry;
        limb = static_cast<uint32_t>(v % 1000000000);
        carry = v / 1000000000;
    }
    // The final carry can span more than one limb, so it is split until nothing is left.
    while (carry != 0) {
        limbs.push_back(static_cast<uint32_t>(carry % 1000000000));
        carry /= 1000000000;
    }
}

// significand x 2^exponent is exact; with a negative exponent it equals
// significand x 5^-exponent / 10^-exponent, whose digits end where the fraction does.
Decimal exact_decimal(long double magnitude) {
    // Zero leaves both strings empty, matching the rule that the integer digits of 0 are empty.
    if (magnitude == 0) return {"", ""};
    int exponent;
    // frexp gives f in [0.5, 1), and shifting it up by 64 bits gives a whole-number significand.
    // Lowering the exponent by 64 keeps significand x 2^exponent equal to the magnitude. For
    // example, 0.125 becomes 2^63 x 2^-66.
    long double f = std::frexp(magnitude, &exponent);
    auto significand = static_cast<uint64_t>(std::ldexp(f, 64));
    exponent -= 64;
    std::vector<uint32_t> limbs{static_cast<uint32_t>(significand % 1000000000)};
    for (uint64_t rest = significand / 1000000000; rest != 0; rest /= 1000000000)
        limbs.push_back(static_cast<uint32_t>(rest % 1000000000));
    // A positive exponent is applied in steps of 2^16 and then one last shift below 16, so no
    // factor exceeds what multiply can carry.
    for (; exponent >= 16; exponent -= 16) multiply(limbs, 1u << 16);
    if (exponent > 0) multiply(limbs, 1u << exponent);
    int fraction_digits = 0;
    // 1220703125 is 5^13. Each factor of 5 adds one fraction digit, because 2^-1 = 5/10, so
    // thirteen of them are taken at once while the exponent allows.
    for (; exponent <= -13; exponent += 13, fraction_digits += 13) multiply(limbs, 1220703125);
    for (; exponent < 0; ++exponent, ++fraction_digits) multiply(limbs, 5);
    std::string digits = limb_digits(limbs);
    // Pads with zeros so at least one digit stays before the fraction. For example, 1 x 2^-3 gives
    // "125" with 3 fraction digits, which pads to "0125" and splits into "0" and "125".
    if (digits.size() <= static_cast<size_t>(fraction_digits))
        digits.insert(0, fraction_digits + 1 - digits.size(), '0');
    Decimal d{digits.substr(0, digits.size() - fraction_digits),
              digits.substr(digits.size() - fraction_digits)};
    // When every integer digit is 0, find_first_not_of returns npos, and the erase clears the
    // whole string, leaving the integer empty.
    d.integer.erase(0, d.integer.find_first_not_of('0'));
    return d;
}

// Rounded half away from zero: the digit after the last kept one decides, since the expansion
// is exact.
Decimal round_decimal(Decimal d, size_t decimals) {
    // Pads the fraction so index decimals exists. An integer value, whose fraction is empty, then
    // rounds on a '0' and gains zero decimals.
    d.fraction.resize(std::max(d.fraction.size(), decimals + 1), '0');
    const bool up = d.fraction[decimals] >= '5';
    d.fraction.resize(decimals);
    if (up) {
        std::string all = d.integer + d.fraction;
        size_t i = all.size();
        while (i > 0 && all[i - 1] == '9') all[--i] = '0';
        if (i == 0) {
            all.insert(all.begin(), '1');
        } else {
            ++all[i - 1];
        }
        // The split always leaves exactly decimals fraction digits. The integer part may stay
        // empty, for example when 0.125 at 2 decimals becomes "" and "13".
        d.integer = all.substr(0, all.size() - decimals);
        d.fraction = all.substr(all.size() - decimals);
    }
    return d;
}

// The masked text as the rules for masked output describe it, from the rounded digits.
std::string expected_text(std::string_view mask, bool negative, const Decimal& exact) {
    // Assumes the mask has a field, as each mask passed here does. The field starts at the first
    // '#', or at a '.' directly followed by a '#', so a point followed by a blank or by other text
    // stays part of the surrounding text.
    size_t start = 0;
    while (!(mask[start] == '#' || (mask[start] == '.' && mask[start + 1] == '#'))) ++start;
    size_t end = start;
    size_t positions = 0;
    size_t decimals = 0;
    bool point = false;
    // The field runs over '#' and at most one '.'. A second point ends it, so in "##.##.#" the
    // trailing ".#" is copied as text.
    for (; end < mask.size() && (mask[end] == '#' || (mask[end] == '.' && !point)); ++end) {
        if (mask[end] == '.') {
            point = true;
        } else {
            ++(point ? decimals : positions);
        }
    }
    Decimal rounded = round_decimal(exact, decimals);
    std::string body = std::string(negative ? "-" : "") +
                       (rounded.integer.empty() ? "0" : rounded.integer);
    // When the integer part is zero and the sign plus "0" is too wide, the 0 is dropped, and only
    // when there is a point. For example, "#.##" with -0.5 gives body "-" and then "-.50".
    if (point && rounded.integer.empty() && body.size() > positions) body.pop_back();
    std::string number = body + (point ? "." + rounded.fraction : "");
    // The number is right-aligned in the integer positions. If the body is wider, nothing is cut
    // off and a '%' is put in front: "##.##" with 100 gives "%100.00".
    number = body.size() <= positions ? std::string(positions - body.size(), ' ') + number
                                      : "%" + number;
    return std::string(mask.substr(0, start)) + number + std::string(mask.substr(end));
}

std::string expected_text(std::string_view mask, long double value) {
    // The sign comes from value < 0, so -0.0 prints with no minus sign.
    return expected_text(mask, value < 0, exact_decimal(std::fabs(value)));
}

const char* const MASKS[] = {
    "##.## V  ", "##.## A  ", "##.## C  ", "#### ", "Seq  #### ", "Dev  ####", "Sw   ####",
    "#.##",      ".##",       "#",         "##.",   "###.####",   "#.#",       "x ## y ##",
    // The widest field of the exact integer rounding, one decimal more, and a long mask.
    "#.###################", "#.####################", "Mean value over the run: ####.## units",
};

class MaskedExact : public ::testing::Test {
protected:
    // A fixed seed makes every run draw the same values.
    std::mt19937_64 random{20240611};
    // Shared across each test, so only the first ten mismatches are reported; any mismatch still
    // fails the test.
    int mismatches = 0;

    template <typename T, typename Print>
    void expect_all_masks(T value, Print print) {
        for (const char* mask : MASKS) {
            // The expectation is built from the value widened to long double; the printer gets the
            // value in its own type.
            std::string want = expected_text(mask, static_cast<long double>(value));
            std::string got = print(mask, value);
            if (got != want && ++mismatches <= 10) {
                ADD_FAILURE() << "mask \"" << mask << "\" value "
                              << static_cast<double>(value) << ": got \"" << got
                              << "\", expected \"" << want << "\"";
            }
        }
    }
    void expect_extended(long double value) {
        expect_all_masks(value, [](const char* m, long double v) {
            return print_using_extended(m, v);
        });
    }
    void expect_single(float value) {
        expect_all_masks(value, [](const char* m, float v) { return print_using_single(m, v); });
    }
    int64_t uniform(int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    }
};

// Kibplot's read-outs are whole numbers over 4096; ties fall on the eighths.
TEST_F(MaskedExact, ExtendedMatchesExactRounding) {
    for (int i = 0; i < 8000; ++i) {
        const int64_t n = uniform(-(int64_t{1} << 40), int64_t{1} << 40);
        expect_extended(static_cast<long double>(n) / 4096);
        // n % 8192 keeps a channel-sized value, and times 16 or 55 over 4096 mirrors the read-out
        // scaling.
        expect_extended(static_cast<long double>(n % 8192 * 16) / 4096);
        expect_extended(static_cast<long double>(n % 8192 * 55) / 4096);
        // Exactly halfway between two read-outs, and one unit in the last place either side.
        const long double tie = static_cast<long double>(uniform(-20000, 20000)) / 8;
        expect_extended(tie);
        expect_extended(std::nextafter(tie, 0.0L));
        expect_extended(std::nextafter(tie, 1e9L));
        // Any significand with magnitudes from below 2^-70 to above 2^70.
        expect_extended(std::ldexp(static_cast<long double>(random() | 1) *
                                       (random() % 2 ? 1 : -1),
                                   static_cast<int>(uniform(-134, 6))));
    }
    // These include decimal values such as 99.995 that binary cannot hold exactly, powers of two
    // at the edges of the 64-bit significand window, and the smallest normal and subnormal values.
    // Stepping 0 towards 1 reaches denorm_min.
    const long double special[] = {
        0.0L, -0.0L, 0.125L, -0.125L, 2.5L, -2.5L, 0.5L, 99.995L, -9.995L, 9999.5L, -999.5L,
        std::ldexp(1.0L, 63), std::ldexp(1.0L, 64), std::ldexp(1.0L, 64) - 1, std::ldexp(1.0L, -64),
        std::ldexp(1.0L, -65), std::ldexp(1.0L, -66), std::numeric_limits<long double>::min(),
        std::numeric_limits<long double>::denorm_min()};
    for (long double v : special) {
        expect_extended(v);
        expect_extended(-v);
        expect_extended(std::nextafter(v, 0.0L));
        expect_extended(std::nextafter(v, 1.0L));
    }
}

// Kibraw's counts: mostly whole numbers, some halves and fractions, negative or huge.
TEST_F(MaskedExact, SingleMatchesExactRounding) {
    for (int i = 0; i < 8000; ++i) {
        expect_single(static_cast<float>(uniform(0, 4095)));
        // Values beyond 2^24 round on conversion to float; the expectation uses the float as
        // stored.
        expect_single(static_cast<float>(uniform(-(int64_t{1} << 40), int64_t{1} << 40)));
        const float half = static_cast<float>(uniform(-20000, 20000)) + 0.5f;
        expect_single(half);
        expect_single(std::nextafter(half, 0.0f));
        expect_single(std::nextafter(half, 1e9f));
        // Division by 7 gives a repeating fraction that float rounds, so the printed digits test
        // rounding of a stored binary value.
        expect_single(static_cast<float>(uniform(-100000, 100000)) / 7.0f);
        // Any finite single.
        uint32_t bits;
        float any;
        // Random bit patterns are drawn until one is finite, so every exponent and subnormals
        // occur. Only the low 32 bits of each draw are used.
        do {
            bits = static_cast<uint32_t>(random());
            std::memcpy(&any, &bits, sizeof any);
        } while (!std::isfinite(any));
        expect_single(any);
    }
    const float special[] = {0.0f, -0.0f, 0.125f, 2.5f, 0.4f, 9999.5f, 4095.0f, 1e20f,
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min()};
    for (float v : special) {
        expect_single(v);
        expect_single(-v);
    }
}

TEST_F(MaskedExact, IntegerMatchesExactDigits) {
    auto check = [this](int64_t value) {
        for (const char* mask : MASKS) {
            // Negating in unsigned arithmetic wraps, so the minimum int64 gets its true magnitude
            // without signed overflow.
            auto magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                       : static_cast<uint64_t>(value);
            // The fraction is empty; round_decimal pads it, so masks with decimals expect zeros
            // after the point.
            Decimal exact{value == 0 ? "" : std::to_string(magnitude), ""};
            std::string want = expected_text(mask, value < 0, exact);
            std::string got = print_using_integer(mask, value);
            if (got != want && ++mismatches <= 10)
                ADD_FAILURE() << "mask \"" << mask << "\" value " << value << ": got \"" << got
                              << "\", expected \"" << want << "\"";
        }
    };
    for (int i = 0; i < 8000; ++i) {
        check(uniform(-10000, 100000));
        // An arithmetic shift by 0 to 63 spreads magnitudes from full 64-bit values down to 0 and
        // -1.
        check(static_cast<int64_t>(random()) >> uniform(0, 63));
    }
    for (int64_t v : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max()})
        check(v);
}

}  // namespace
}  // namespace screen
