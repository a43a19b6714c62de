// Tests of the layer's text functions and of the numeric reading of texts.
#include "platform/screen/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/screen/errors.h"
#include "support/error_of.h"

namespace screen {
namespace {

using testing_support::error_of;

// One text and the exact long double that both string_value and read_number_text must give for it.
// A single table drives both readers, so they have to agree on every entry.
struct ReadingCase {
    const char* text;
    long double expected;
};

// Field texts as the FrameLog holds them, hexadecimal after "&H" and decimal as they stand.
const ReadingCase READING_CASES[] = {
    {"&H1F ", 31},
    {"&H 1F", 0},
    {"&H1f", 31},
    {"&H1G5", 1},
    {"&HFF", 255},
    {"&hff", 255},
    {"&H", 0},
    {"&HFFF", 4095},
    {"  &HFF", 255},
    {"&H000000000000000000FF", 255},
    {"&HFFFFFFFFFFFFFFFF", 18446744073709551615.0L},
    {"&H0000000000000000FFFFFFFFFFFFFFFF", 18446744073709551615.0L},
    {"&O17", 15},
    {"&o777", 511},
    {"&O8", 0},
    {"&O1777777777777777777777", 18446744073709551615.0L},
    {"&O000000000000000000000000000017", 15},
    {"-&HFF", 0},
    {"&X12", 0},
    {"  26", 26},
    {"2 6 ", 26},
    {"\t2\t6", 26},
    {"-001", -1},
    {"+7", 7},
    {"- 1 . 5", -1.5L},
    {"12.5", 12.5L},
    {"13.5", 13.5L},
    {".5", 0.5L},
    {"-.5E1", -5},
    {"1E3", 1000},
    {"1e3", 1000},
    {"1D3", 1000},
    {"1 E 3", 1000},
    {"1d-2", 0.01L},
    {"0.1", 0.1L},
    {"5E9", 5e9L},
    {"9E99", 9e99L},
    {"1E", 1},
    {"1E-", 1},
    {"12x3", 12},
    {"1.2.3", 1.2L},
    {"E5", 0},
    {"--5", 0},
    {"-", 0},
    {".", 0},
    {"ALL", 0},
    {"", 0},
    {"18446744073709551615", 18446744073709551615.0L},
    {"12345678901234567890123", 12345678901234567890123.0L},
    {"1E-99999", 0},
};

// EXPECT_EQ on long double compares exactly, so each expected value must be the extended real that
// the reader itself lands on. For example, "0.1" must give the same value as the literal 0.1L.
// Every entry here also has to read without overflow, even "&H0000000000000000FFFFFFFFFFFFFFFF".
// Its leading zeros don't count, so it reads as 2^64 - 1. The text is quoted in failure messages
// so that blanks and tabs stay visible.
TEST(StringValue, ReadsFieldTexts) {
    for (const ReadingCase& c : READING_CASES) {
        EXPECT_EQ(string_value(c.text), c.expected) << '"' << c.text << '"';
        Reading reading = read_number_text(c.text);
        EXPECT_EQ(reading.value, c.expected) << '"' << c.text << '"';
        EXPECT_FALSE(reading.overflow) << '"' << c.text << '"';
    }
}

// Every byte, as a plain char (negative above 127) and as a code, and the end of the data.
TEST(HexDigitValue, DigitsOfEitherCaseAndNothingElse) {
    // The expected value of a code is its index in either digit string. So 'a' and 'A' both expect
    // 10, and a code found in neither string expects -1.
    const std::string upper = "0123456789ABCDEF", lower = "0123456789abcdef";
    // The loop runs one step past each end of the byte range. Codes -128 to -1 stand for plain
    // chars above 127, and 256 lies outside any byte. Every code outside 0 to 255 expects -1.
    for (int code = -128; code <= 256; ++code) {
        int expected = -1;
        if (code >= 0 && code <= 255) {
            for (const std::string& digits : {upper, lower}) {
                // For codes 128 to 255 the cast yields a negative char, which matches no digit, so
                // those codes also expect -1.
                const size_t at = digits.find(static_cast<char>(code));
                if (at != std::string::npos) expected = static_cast<int>(at);
            }
        }
        EXPECT_EQ(hex_digit_value(code), expected) << "code " << code;
    }
}

// A decimal exponent too large for long double reads as a signed HUGE_VALL. This differs from
// hexadecimal and octal overflow, which raises OVERFLOW_ERROR.
TEST(StringValue, HugeDecimalExponentIsInfiniteWithoutError) {
    EXPECT_EQ(string_value("1E99999"), HUGE_VALL);
    EXPECT_EQ(string_value("-1D99999"), -HUGE_VALL);
}

// However long the text, its reading is the extended real nearest to all of its digits: the
// digits far down still count for the magnitude, and for the rounding next to a tie.
TEST(StringValue, LongNumbersReadAsAllTheirDigitsSay) {
    // A million characters is far more digits than any fixed significant-digit buffer could hold.
    // The cases below fail if digits past such a limit are dropped.
    const std::string million_zeros(1'000'000, '0');
    // 2^64 + 1 lies halfway between two neighbouring extended reals, 2^64 and 2^64 + 2.
    const std::string tie = "18446744073709551617";
    // For example, "0." followed by a million zeros and then "1E1000001" puts the 1 at
    // 10^-1000001, which the exponent scales back to exactly 1.
    const struct {
        const char* name;
        std::string text;
        long double expected;
    } cases[] = {
        {"zeros, then 1", million_zeros + "1", 1},
        {"1, then a million zeros, scaled back", "1" + million_zeros + "E-1000000", 1},
        {"a million zeros after the point", "0." + million_zeros + "1E1000001", 1},
        {"a million 9s after the point", "0." + std::string(1'000'000, '9') + "9", 1},
        {"a million digits: too large for any real", "1" + million_zeros, HUGE_VALL},
        {"blanks between the digits", "1" + std::string(1'000'000, ' ') + "2", 12},
        {"a tie goes to the even neighbour", tie, 18446744073709551616.0L},
        {"a tie with a far digit above it rounds up",
         tie + "." + std::string(100, '0') + "1", 18446744073709551618.0L},
        {"a tie with a digit beyond a million zeros rounds up",
         tie + "." + million_zeros + "1", 18446744073709551618.0L},
        {"a tie with a far digit before the exponent rounds up",
         tie + std::string(25, '0') + "1E-26", 18446744073709551618.0L},
        {"just below a tie rounds down", "18446744073709551616." + std::string(100, '9'),
         18446744073709551616.0L},
    };
    // Each case is named in failure messages, because the million-character texts are unreadable
    // when printed.
    for (const auto& c : cases) {
        EXPECT_EQ(string_value(c.text), c.expected) << c.name;
    }
}

// "&H10000000000000000" is 2^64, one past the 16-F text that the table reads as 2^64 - 1. The
// octal case is one past "&O1777777777777777777777" in the same way.
TEST(StringValue, TooLongHexadecimalOrOctalOverflows) {
    const char* overflowing[] = {"&H10000000000000000", "&H00FFFFFFFFFFFFFFFFF",
                                 "&O2000000000000000000000"};
    for (const char* text : overflowing) {
        // Both readers report the same overflow in different ways. string_value raises
        // OVERFLOW_ERROR, while read_number_text sets overflow and leaves value at 0.
        EXPECT_EQ(error_of([&] { string_value(text); }), OVERFLOW_ERROR) << text;
        Reading reading = read_number_text(text);
        EXPECT_TRUE(reading.overflow) << text;
        EXPECT_EQ(reading.value, 0) << text;
    }
}

// start counts from 1, so ("ABCDE", 2, 3) begins at 'B'.
struct MiddleCase {
    const char* text;
    int64_t start;
    int64_t count;
    const char* expected;
};

// A count past the end is cut at the end: ("ABCDE", 4, 10) gives "DE". A start beyond the end
// gives "". A start of 0 or a negative count raises ILLEGAL_FUNCTION_CALL.
TEST(TextFunctions, MiddleSubstring) {
    const MiddleCase cases[] = {
        {"ABCDE", 2, 3, "BCD"}, {"ABCDE", 4, 10, "DE"}, {"ABCDE", 6, 1, ""},
        {"ABC", 5, 1, ""},      {"ABCDE", 1, 0, ""},    {"", 1, 1, ""},
    };
    for (const MiddleCase& c : cases) {
        EXPECT_EQ(middle_substring(c.text, c.start, c.count), c.expected)
            << c.text << ' ' << c.start << ' ' << c.count;
    }
    EXPECT_EQ(error_of([] { middle_substring("ABC", 0, 1); }), ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(error_of([] { middle_substring("ABC", 1, -1); }), ILLEGAL_FUNCTION_CALL);
}

TEST(TextFunctions, LeftSubstring) {
    EXPECT_EQ(left_substring("0930|", 2), "09");
    // A count longer than the text returns the whole text, not an error.
    EXPECT_EQ(left_substring("12", 4), "12");
    EXPECT_EQ(left_substring("12", 0), "");
    EXPECT_EQ(error_of([] { left_substring("12", -1); }), ILLEGAL_FUNCTION_CALL);
}

// The result is a 1-based position, or 0 when the pattern is absent. The search is case-sensitive.
// An empty pattern is found at 1, even in an empty text. "abcabc" with "ca" gives 3, the first
// match.
TEST(TextFunctions, FindSubstring) {
    struct Case {
        const char* text;
        const char* pattern;
        int64_t expected;
    };
    const Case cases[] = {
        {"|.z<", "z", 3}, {"|.z<", "", 1},          {"", "", 1},        {"|.z<", "Z", 0},
        {"", "z", 0},     {"0123456789", "5", 6}, {"abcabc", "ca", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_substring(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(TextFunctions, ConcatenateAndCompare) {
    EXPECT_EQ(concatenate_strings("&H", "1F"), "&H1F");
    EXPECT_TRUE(strings_equal("I", "I"));
    EXPECT_FALSE(strings_equal("I", "i"));
    // The comparison is exact, so case and a trailing blank both make strings differ.
    EXPECT_FALSE(strings_equal("I", "I "));
    EXPECT_TRUE(strings_equal("", ""));
}

TEST(TextFunctions, CharacterCodes) {
    EXPECT_EQ(first_char_code("A1"), 65);
    // The first byte is read unsigned: "\xff" gives 255, not a negative char value.
    EXPECT_EQ(first_char_code("\xff"), 255);
    EXPECT_EQ(error_of([] { first_char_code(""); }), ILLEGAL_FUNCTION_CALL);

    EXPECT_EQ(string_from_char_code(65), "A");
    // Code 0 gives a one-character string holding NUL, not an empty string.
    EXPECT_EQ(string_from_char_code(0), std::string(1, '\0'));
    EXPECT_EQ(string_from_char_code(255), "\xff");
    EXPECT_EQ(error_of([] { string_from_char_code(256); }), ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(error_of([] { string_from_char_code(-1); }), ILLEGAL_FUNCTION_CALL);
}

// overwrite_substring keeps the length of the text. It writes the fewest of count, the source's
// length and the room left. ("ABCDE", 4, 5, "xyz") has room for two characters and gives "ABCxy".
// ("ABCDE", 2, 1, "xy") is limited by count and gives "AxCDE".
TEST(TextFunctions, OverwriteKeepsLength) {
    struct Case {
        const char* text;
        int64_t start;
        int64_t count;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"ABCDE", 2, 1, "xy", "AxCDE"}, {"ABCDE", 4, 5, "xyz", "ABCxy"},
        {"ABC", 4, 1, "x", "ABC"},      {"ABCDE", 1, 3, "x", "xBCDE"},
        {"ABCDE", 2, 0, "x", "ABCDE"},  {"", 1, 1, "x", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        overwrite_substring(text, c.start, c.count, c.source);
        EXPECT_EQ(text, c.expected) << c.text << ' ' << c.start << ' ' << c.count;
    }
    // A call that raises the error must leave the text untouched.
    std::string text = "ABC";
    EXPECT_EQ(error_of([&] { overwrite_substring(text, 0, 1, "x"); }), ILLEGAL_FUNCTION_CALL);
    EXPECT_EQ(text, "ABC");
}

TEST(TextFunctions, StringOfSpaces) {
    EXPECT_EQ(string_of_spaces(50), std::string(50, ' '));
    EXPECT_EQ(string_of_spaces(0), "");
    // A negative length raises ILLEGAL_FUNCTION_CALL, while 0 gives "".
    EXPECT_EQ(error_of([] { string_of_spaces(-1); }), ILLEGAL_FUNCTION_CALL);
}

}  // namespace
}  // namespace screen
