// Text functions of the layer. Texts are 8-bit byte strings; positions are 1-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// The value of a hexadecimal digit, either case, or -1 for any other byte (a plain char above
// 127 included) and for -1, the end of the data. One rule for "&H" texts, "&H" settings items
// and the FrameLog's hexadecimal fields.
constexpr int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Setting the bit that tells the cases apart makes "A" to "F" the letters "a" to "f"; only
    // those and the lower-case ones land there, and a negative c stays negative.
    const int lower = c | 0x20;
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The characters from `start` on, at most `count` of them; empty when `start` lies beyond the end.
// A start below 1 or a negative count raises ILLEGAL_FUNCTION_CALL.
std::string middle_substring(std::string_view text, int64_t start, int64_t count);
// The first `count` characters, or the whole text when it is shorter.
std::string left_substring(std::string_view text, int64_t count);
// Position of the first occurrence of `pattern`, 0 when none; an empty pattern gives 1.
int64_t find_substring(std::string_view text, std::string_view pattern);
std::string concatenate_strings(std::string_view a, std::string_view b);
// Same length and the same bytes; case matters.
bool strings_equal(std::string_view a, std::string_view b);
// Code 0 to 255 of the first character; an empty text raises ILLEGAL_FUNCTION_CALL.
int first_char_code(std::string_view text);
// The one-character text of `code` (0 to 255, else ILLEGAL_FUNCTION_CALL).
std::string string_from_char_code(int64_t code);
// Replaces, in place, the characters of `text` from `start` on by those of `source`, at most
// `count` of them; the length of `text` never changes, and a start beyond the end changes
// nothing. A start below 1 or a negative count raises ILLEGAL_FUNCTION_CALL.
void overwrite_substring(std::string& text, int64_t start, int64_t count, std::string_view source);
// A text of n blanks; a negative n raises ILLEGAL_FUNCTION_CALL.
std::string string_of_spaces(int64_t n);

// The numeric reading of a text, in extended precision. Blanks and tabs are skipped wherever
// they stand; then a sign, digits, a point, digits and a D or E exponent. "&H" reads
// hexadecimal digits and "&O" octal ones; more than 16 significant hexadecimal digits, or an
// octal value beyond 64 bits, raises OVERFLOW_ERROR. A text without digits reads 0. "&H" and
// "&O" count only at the start (after blanks), and no blank is skipped after them. A decimal
// exponent beyond the range gives an infinity, not an error.
long double string_value(std::string_view text);

// The same reading, but an overflow gives 0 instead of raising: for callers whose own rule
// is that an overflowing reading counts as 0 and is reported after the step.
struct Reading {
    long double value;
    bool overflow;
};
Reading read_number_text(std::string_view text);

// The digits of an "&H" number (4 bits a digit) or an "&O" one (3 bits), from the first
// character up to the first that is no digit of the radix; a value beyond 64 bits overflows,
// while leading zeros never do.
Reading read_radix_digits(std::string_view digits, int bits_per_digit);

}  // namespace screen
