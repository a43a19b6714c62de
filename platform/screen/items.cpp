// The settings item reader: text and number items separated by commas or line ends, read from
// a numbered file and stored into the kind of their target.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/screen/errors.h"
#include "platform/screen/files.h"
#include "platform/screen/input_file.h"
#include "platform/screen/text.h"

namespace screen {

namespace {

constexpr int BLANK = ' ';
constexpr int TAB = '\t';
constexpr int COMMA = ',';
constexpr int QUOTE = '"';
constexpr int CR = InputFile::CR;
constexpr int LF = InputFile::LF;

// More digits than a double can tell apart are dropped, not rounded; they still count for the
// magnitude of the number.
constexpr std::size_t MAX_SIGNIFICANT_DIGITS = 17;
// Below this decimal exponent a number reads 0, even where a subnormal double could hold it.
constexpr long MIN_DECIMAL_EXPONENT = -324;
// Far beyond every target's range; keeps the exponent's arithmetic from overflowing.
constexpr long EXPONENT_LIMIT = 100000;
constexpr long double SINGLE_LIMIT = 3.402823466E+38L;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Takes the separator at the cursor, if it is one, and says whether it was.
bool take_separator(InputFile& file, int c) {
    if (c == COMMA) {
        file.skip();
        return true;
    }
    if (c == CR || c == LF) {
        file.skip();
        file.finish_line_end(static_cast<unsigned char>(c));
        return true;
    }
    return false;
}

// Skips what is left of an item up to and including the next comma or line end.
void skip_to_separator(InputFile& file) {
    for (int c = file.peek(); c >= 0; c = file.peek()) {
        if (take_separator(file, c)) return;
        file.skip();
    }
}

std::string read_text_item(InputFile& file, bool& no_data) {
    int c = file.peek();
    while (c == BLANK || c == TAB) {
        file.skip();
        c = file.peek();
    }
    no_data = c < 0;
    std::string text;
    if (c == QUOTE) {
        // A quoted text may hold commas and line ends; it ends at the closing quote.
        file.skip();
        for (c = file.peek(); c >= 0 && c != QUOTE; c = file.peek()) {
            text.push_back(static_cast<char>(c));
            file.skip();
        }
        if (c == QUOTE) {
            file.skip();
            skip_to_separator(file);
        }
        return text;
    }
    for (; c >= 0; c = file.peek()) {
        if (take_separator(file, c)) break;
        text.push_back(static_cast<char>(c));
        file.skip();
    }
    const std::size_t last = text.find_last_not_of(" \t");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

struct NumberItem {
    long double value = 0;
    bool overflow = false;  // a hexadecimal or octal value beyond 64 bits
};

// "&H" and "&O" digits, as an unsigned 64-bit value: all of them are taken from the file,
// then read as the same digits in a text are.
NumberItem read_radix_item(InputFile& file, int bits_per_digit) {
    std::string digits;
    for (int c = file.peek();; c = file.peek()) {
        const int digit = hex_digit_value(c);
        if (digit < 0 || digit >= 1 << bits_per_digit) break;
        digits.push_back(static_cast<char>(c));
        file.skip();
    }
    const Reading reading = read_radix_digits(digits, bits_per_digit);
    return {reading.value, reading.overflow};
}

NumberItem read_decimal(InputFile& file) {
    NumberItem item;
    int c = file.peek();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        file.skip();
        c = file.peek();
    }
    std::string digits;  // the significant digits that count
    long scale = 0;      // the power of ten that `digits`, read as an integer, is to be taken by
    for (; is_digit(c); file.skip(), c = file.peek()) {
        if (digits.empty() && c == '0') continue;
        if (digits.size() < MAX_SIGNIFICANT_DIGITS) {
            digits.push_back(static_cast<char>(c));
        } else {
            ++scale;
        }
    }
    if (c == '.') {
        file.skip();
        for (c = file.peek(); is_digit(c); file.skip(), c = file.peek()) {
            if (digits.empty() && c == '0') {
                --scale;
            } else if (digits.size() < MAX_SIGNIFICANT_DIGITS) {
                digits.push_back(static_cast<char>(c));
                --scale;
            }
        }
    }
    long exponent = 0;
    if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
        file.skip();
        c = file.peek();
        bool exponent_negative = false;
        if (c == '+' || c == '-') {
            exponent_negative = c == '-';
            file.skip();
            c = file.peek();
        }
        for (; is_digit(c); file.skip(), c = file.peek()) {
            exponent = std::min(exponent * 10 + (c - '0'), EXPONENT_LIMIT);
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (digits.empty()) return item;  // no significant digit: 0, also for "-0" or "0E5"

    const long power = scale + exponent;
    if (power + static_cast<long>(digits.size()) - 1 < MIN_DECIMAL_EXPONENT) return item;
    // The digits fit the extended mantissa exactly, so the one rounding is the conversion's.
    const std::string text = digits + "e" + std::to_string(power);
    item.value = std::strtold(text.c_str(), nullptr);
    if (negative) item.value = -item.value;
    return item;
}

// After the number, the rest of the item is skipped, except that blanks followed by another
// character end the item there: "1.5 0" is two items.
void finish_number_item(InputFile& file) {
    for (int c = file.peek(); c >= 0; c = file.peek()) {
        if (take_separator(file, c)) return;
        file.skip();
        if (c == BLANK) {
            c = file.peek();
            while (c == BLANK) {
                file.skip();
                c = file.peek();
            }
            take_separator(file, c);
            return;
        }
    }
}

NumberItem read_number_item(InputFile& file) {
    int c = file.peek();
    while (c == BLANK) {
        file.skip();
        c = file.peek();
    }
    if (c < 0) throw StepError{INPUT_PAST_END_OF_FILE};

    NumberItem item;
    if (c == '&') {
        file.skip();
        c = file.peek();
        if (c == 'H' || c == 'h') {
            file.skip();
            item = read_radix_item(file, 4);
        } else if (c == 'O' || c == 'o') {
            file.skip();
            item = read_radix_item(file, 3);
        }
    } else {
        item = read_decimal(file);
    }
    finish_number_item(file);
    if (item.overflow) throw StepError{OVERFLOW_ERROR};
    return item;
}

}  // namespace

void FileTable::input_string_from_file(int number, std::string& text) {
    InputFile& file = open_entry(number);
    bool no_data = false;
    std::string item = read_text_item(file, no_data);
    if (no_data) {
        text.clear();
        throw StepError{INPUT_PAST_END_OF_FILE};
    }
    text.swap(item);
}

void FileTable::input_number_from_file(int number, int32_t& target) {
    target = 0;  // every failure leaves the target 0
    const long double rounded = std::nearbyint(read_number_item(open_entry(number)).value);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) throw StepError{OVERFLOW_ERROR};
    target = static_cast<int32_t>(rounded);
}

void FileTable::input_number_from_file(int number, double& target) {
    target = 0;
    const long double value = read_number_item(open_entry(number)).value;
    if (!(std::fabs(value) <= DBL_MAX)) throw StepError{OVERFLOW_ERROR};
    target = static_cast<double>(value);
}

void FileTable::input_number_from_file(int number, float& target) {
    target = 0;
    const long double value = read_number_item(open_entry(number)).value;
    if (!(std::fabs(value) <= SINGLE_LIMIT)) throw StepError{OVERFLOW_ERROR};
    target = static_cast<float>(value);  // one rounding, to the nearest single
}

}  // namespace screen
