// Text functions of the layer: substrings, searches, character codes and the numeric reading
// of a text.
#include "platform/screen/text.h"

#include <locale.h>

#include <algorithm>
#include <cstdlib>

#include "platform/screen/errors.h"

namespace screen {

namespace {

[[noreturn]] void illegal_function_call() { throw StepError{ILLEGAL_FUNCTION_CALL}; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A decimal number text read a character at a time, blanks and tabs skipped wherever they
// stand; '\0' past its end.
class DecimalScanner {
public:
    explicit DecimalScanner(std::string_view text) : text_(text) { skip_blanks(); }
    char current() const { return i_ < text_.size() ? text_[i_] : '\0'; }
    // Steps past the current character; returns the next one.
    char advance() {
        ++i_;
        skip_blanks();
        return current();
    }
    // Takes a leading "+" or "-": whether it was "-".
    bool take_sign() {
        const char c = current();
        if (c != '+' && c != '-') return false;
        advance();
        return c == '-';
    }

private:
    void skip_blanks() {
        while (i_ < text_.size() && is_blank(text_[i_])) ++i_;
    }
    std::string_view text_;
    size_t i_ = 0;
};

// strtold follows LC_NUMERIC; the number texts always use a point, whatever the process locale.
locale_t c_numeric_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// A decimal number read with every digit, blanks and tabs skipped wherever they stand: the
// characters that fit are gathered into a clean text for strtold, which rounds correctly.
// read_decimal calls it only where the digits it keeps cannot settle the value, so the text
// has more significant digits than it keeps.
long double read_decimal_every_digit(std::string_view text) {
    std::string clean;
    DecimalScanner scan(text);
    const bool negative = scan.take_sign();
    char c = scan.current();
    while (c >= '0' && c <= '9') {
        clean += c;
        c = scan.advance();
    }
    if (c == '.') {
        clean += c;
        c = scan.advance();
        while (c >= '0' && c <= '9') {
            clean += c;
            c = scan.advance();
        }
    }
    if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
        // strtold stops by itself where the exponent has no digits ("1E", "1E-").
        clean += 'e';
        c = scan.advance();
        if (c == '+' || c == '-') {
            clean += c;
            c = scan.advance();
        }
        while (c >= '0' && c <= '9') {
            clean += c;
            c = scan.advance();
        }
    }
    // A huge exponent gives HUGE_VALL and a tiny one 0 or a subnormal: neither is an error.
    const long double value = strtold_l(clean.c_str(), nullptr, c_numeric_locale());
    return negative ? -value : value;
}

// Significant digits kept of a long number: twice as many as an extended real can tell
// apart, so that the digits after them change the reading only when it lies within a hair of
// a tie between two neighbouring values.
constexpr std::size_t KEPT_DIGITS = 40;
// Far beyond every exponent that can matter; keeps the exponent's arithmetic in range.
constexpr int64_t EXPONENT_LIMIT = int64_t{1} << 50;

std::string digits_times_power(const std::string& digits, int64_t power) {
    return digits + "e" + std::to_string(power);
}

// The same reading, but whatever the text's length only the first KEPT_DIGITS significant
// digits are kept; the others count for the magnitude and for whether any of them is not 0.
// The value then lies between the kept digits and the kept digits plus one in their last
// place; when both ends read the same, so does the value. The rare tie that the ends do not
// settle is read with every digit.
long double read_decimal(std::string_view text) {
    DecimalScanner scan(text);
    const bool negative = scan.take_sign();
    char c = scan.current();
    std::string kept;       // the leading significant digits
    int64_t power = 0;      // the power of ten that `kept`, read as an integer, is taken by
    bool dropped = false;   // a digit after the kept ones is not 0
    uint64_t whole = 0;
    int64_t mantissa_digits = 0;
    while (c >= '0' && c <= '9') {
        if (mantissa_digits < 19) whole = whole * 10 + static_cast<uint64_t>(c - '0');
        ++mantissa_digits;
        if (kept.size() < KEPT_DIGITS) {
            if (!kept.empty() || c != '0') kept += c;
        } else {
            ++power;
            dropped = dropped || c != '0';
        }
        c = scan.advance();
    }
    bool plain_whole = true;
    if (c == '.') {
        plain_whole = false;
        c = scan.advance();
        while (c >= '0' && c <= '9') {
            ++mantissa_digits;
            if (kept.size() < KEPT_DIGITS) {
                if (!kept.empty() || c != '0') kept += c;
                --power;
            } else {
                dropped = dropped || c != '0';
            }
            c = scan.advance();
        }
    }
    if (mantissa_digits == 0) return 0;
    int64_t exponent = 0;
    if (c == 'D' || c == 'd' || c == 'E' || c == 'e') {
        plain_whole = false;
        c = scan.advance();
        const bool exponent_negative = scan.take_sign();
        c = scan.current();
        while (c >= '0' && c <= '9') {
            exponent = std::min(exponent * 10 + (c - '0'), EXPONENT_LIMIT);
            c = scan.advance();
        }
        if (exponent_negative) exponent = -exponent;
    }
    long double value;
    if (plain_whole && mantissa_digits <= 19) {
        value = static_cast<long double>(whole);
    } else if (kept.empty()) {
        value = 0;
    } else {
        // A huge exponent gives HUGE_VALL and a tiny one 0 or a subnormal: neither is an error.
        const int64_t at = power + exponent;
        value = strtold_l(digits_times_power(kept, at).c_str(), nullptr, c_numeric_locale());
        if (dropped) {
            std::string above = kept;  // one more in the last kept place
            std::size_t d = above.size();
            while (d > 0 && above[d - 1] == '9') above[--d] = '0';
            if (d == 0) {
                above.insert(above.begin(), '1');
            } else {
                ++above[d - 1];
            }
            const long double upper =
                strtold_l(digits_times_power(above, at).c_str(), nullptr, c_numeric_locale());
            if (upper != value) return read_decimal_every_digit(text);
        }
    }
    return negative ? -value : value;
}

}  // namespace

std::string middle_substring(std::string_view text, int64_t start, int64_t count) {
    if (start < 1 || count < 0) illegal_function_call();
    auto first = static_cast<uint64_t>(start - 1);
    if (first >= text.size()) return {};
    return std::string(text.substr(first, static_cast<uint64_t>(count)));
}

std::string left_substring(std::string_view text, int64_t count) {
    if (count < 0) illegal_function_call();
    return std::string(text.substr(0, static_cast<uint64_t>(count)));
}

int64_t find_substring(std::string_view text, std::string_view pattern) {
    size_t at = text.find(pattern);
    return at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1;
}

std::string concatenate_strings(std::string_view a, std::string_view b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}

bool strings_equal(std::string_view a, std::string_view b) { return a == b; }

int first_char_code(std::string_view text) {
    if (text.empty()) illegal_function_call();
    return static_cast<unsigned char>(text[0]);
}

std::string string_from_char_code(int64_t code) {
    if (code < 0 || code > 255) illegal_function_call();
    return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

void overwrite_substring(std::string& text, int64_t start, int64_t count, std::string_view source) {
    if (start < 1 || count < 0) illegal_function_call();
    auto first = static_cast<uint64_t>(start - 1);
    if (first >= text.size()) return;
    uint64_t n = std::min({static_cast<uint64_t>(count), static_cast<uint64_t>(source.size()),
                           static_cast<uint64_t>(text.size() - first)});
    text.replace(first, n, source.substr(0, n));
}

std::string string_of_spaces(int64_t n) {
    if (n < 0) illegal_function_call();
    return std::string(static_cast<size_t>(n), ' ');
}

Reading read_radix_digits(std::string_view digits, int bits_per_digit) {
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = hex_digit_value(static_cast<unsigned char>(c));
        if (digit < 0 || digit >= 1 << bits_per_digit) break;
        // Leading zeros leave the value 0, so any number of them still reads.
        if (value > UINT64_MAX >> bits_per_digit) return {0, true};
        value = value << bits_per_digit | static_cast<uint64_t>(digit);
    }
    return {static_cast<long double>(value), false};
}

Reading read_number_text(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i + 1 < text.size() && text[i] == '&') {
        // No blank is skipped after "&H": a field that starts with a blank reads 0.
        char radix = text[i + 1];
        if (radix == 'H' || radix == 'h') return read_radix_digits(text.substr(i + 2), 4);
        if (radix == 'O' || radix == 'o') return read_radix_digits(text.substr(i + 2), 3);
        return {0, false};
    }
    return {read_decimal(text.substr(i)), false};
}

long double string_value(std::string_view text) {
    Reading reading = read_number_text(text);
    if (reading.overflow) throw StepError{OVERFLOW_ERROR};
    return reading.value;
}

}  // namespace screen
