// Masked number output: finding the "#" field of a mask, rounding the number exactly to the
// field's decimals and right-aligning it there.
#include "platform/screen/masked.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/screen/errors.h"

namespace screen {

namespace {

__extension__ typedef unsigned __int128 Uint128;

// The exact rounding below takes the whole significand into 64 bits.
static_assert(std::numeric_limits<long double>::digits <= 64);

constexpr uint64_t POWERS_OF_TEN[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};
constexpr int MAX_EXACT_DECIMALS = 19;

// The numeric field of a mask: [start, end) in the mask, with its "#" positions before and
// after the point.
struct MaskField {
    size_t start;
    size_t end;
    size_t integer_positions;
    size_t decimals;
    bool has_point;
};

MaskField parse_field(std::string_view mask) {
    size_t start = 0;
    while (start < mask.size() &&
           !(mask[start] == '#' ||
             (mask[start] == '.' && start + 1 < mask.size() && mask[start + 1] == '#')))
        ++start;
    if (start == mask.size()) throw StepError{ILLEGAL_FUNCTION_CALL};
    MaskField field{start, start, 0, 0, false};
    for (; field.end < mask.size(); ++field.end) {
        char c = mask[field.end];
        if (c == '#') {
            ++(field.has_point ? field.decimals : field.integer_positions);
        } else if (c == '.' && !field.has_point) {
            field.has_point = true;
        } else {
            break;
        }
    }
    return field;
}

// A mask of up to 16 characters as two words that, with its size, tell it from every other:
// the first and the last 8 (or 4) characters, overlapping for a short mask. Loaded directly,
// since a call to memcmp costs more than the rest of the look-up.
struct MaskKey {
    uint64_t head;
    uint64_t tail;
    size_t size;

    bool operator==(const MaskKey&) const = default;
};
constexpr size_t MAX_KEYED_MASK = 16;

MaskKey mask_key(std::string_view mask) {
    const char* p = mask.data();
    const size_t n = mask.size();
    MaskKey key{0, 0, n};
    if (n >= 8) {
        std::memcpy(&key.head, p, 8);
        std::memcpy(&key.tail, p + n - 8, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        key.head = head;
        key.tail = tail;
    } else if (n > 0) {
        key.head = static_cast<unsigned char>(p[0]) |
                   static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                   static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    return key;
}

// The programs use a handful of masks, each for every line of a replay: keep the last ones.
MaskField find_field(std::string_view mask) {
    struct Entry {
        MaskKey key{0, 0, SIZE_MAX};
        MaskField field;
    };
    thread_local Entry cache[8];
    thread_local size_t next = 0;
    if (mask.size() > MAX_KEYED_MASK) return parse_field(mask);
    const MaskKey key = mask_key(mask);
    for (const Entry& entry : cache)
        if (entry.key == key) return entry.field;
    MaskField field = parse_field(mask);  // raises for a mask without a field, never cached
    cache[next] = {key, field};
    next = (next + 1) % 8;
    return field;
}

// The mask's text with the number in its field. `integer_digits` carry no leading zero but
// for the single "0" of a number below 1; `fraction_digits` are padded with zeros up to the
// field's decimals.
std::string assemble(std::string_view mask, const MaskField& field, bool negative,
                     std::string_view integer_digits, std::string_view fraction_digits) {
    size_t body = (negative ? 1 : 0) + integer_digits.size();
    // Before a point the "0" of a number below 1 gives way to the sign when space is short.
    if (field.has_point && integer_digits == "0" && body > field.integer_positions) {
        integer_digits = {};
        --body;
    }
    const bool fits = body <= field.integer_positions;
    const size_t padding = fits ? field.integer_positions - body : 0;
    const size_t length = field.start + (fits ? padding : 1) + body +
                          (field.has_point ? 1 + field.decimals : 0) + (mask.size() - field.end);
    // Built in one piece.
    std::string out(length, ' ');
    char* p = out.data();
    p = std::copy(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(field.start), p);
    if (fits) {
        p += padding;  // already blanks
    } else {
        *p++ = '%';
    }
    if (negative) *p++ = '-';
    p = std::copy(integer_digits.begin(), integer_digits.end(), p);
    if (field.has_point) {
        *p++ = '.';
        p = std::copy(fraction_digits.begin(), fraction_digits.end(), p);
        for (size_t i = fraction_digits.size(); i < field.decimals; ++i) *p++ = '0';
    }
    std::copy(mask.begin() + static_cast<std::ptrdiff_t>(field.end), mask.end(), p);
    return out;
}

// Decimal digits of v at the end of `buffer`.
std::string_view decimal_digits(Uint128 v, char (&buffer)[40]) {
    char* p = buffer + sizeof buffer;
    while (v > std::numeric_limits<uint64_t>::max()) {
        *--p = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    // The usual numbers take this cheaper 64-bit division.
    auto small = static_cast<uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small != 0);
    return {p, static_cast<size_t>(buffer + sizeof buffer - p)};
}

// A finite, non-negative long double as significand x 2^exponent with an odd significand
// (0 for zero).
struct BinaryValue {
    uint64_t significand;
    int exponent;
};

BinaryValue split_binary(long double a) {
    if (a == 0) return {0, 0};
    uint64_t significand;
    int exponent;
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        // The x87 extended format: a 64-bit significand with its leading bit, then a 15-bit
        // biased exponent. Read directly, which is several times cheaper than frexp and
        // ldexp.
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &a, sizeof bytes);
        uint16_t biased;
        std::memcpy(&significand, bytes, 8);
        std::memcpy(&biased, bytes + 8, 2);
        biased &= 0x7FFF;
        exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
    } else {
        int e;
        long double f = std::frexp(a, &e);
        significand = static_cast<uint64_t>(std::ldexp(f, 64));
        exponent = e - 64;
    }
    int zeros = std::countr_zero(significand);
    return {significand >> zeros, exponent + zeros};
}

// Rounds significand x 2^exponent to `decimals` places, half away from zero, in integer
// arithmetic; false when the value lies outside what 128 bits can carry.
bool round_exactly(BinaryValue b, size_t decimals, Uint128& integer_part, uint64_t& fraction) {
    if (decimals > MAX_EXACT_DECIMALS) return false;
    if (b.exponent >= 0) {
        if (b.significand != 0 && b.exponent + std::bit_width(b.significand) > 128) return false;
        integer_part = static_cast<Uint128>(b.significand) << b.exponent;
        fraction = 0;
        return true;
    }
    int bits = -b.exponent;
    if (bits > 127) return false;
    Uint128 scaled = static_cast<Uint128>(b.significand) * POWERS_OF_TEN[decimals];
    Uint128 rounded = scaled >> bits;
    Uint128 rest = scaled & ((static_cast<Uint128>(1) << bits) - 1);
    if (rest >= static_cast<Uint128>(1) << (bits - 1)) ++rounded;
    integer_part = rounded / POWERS_OF_TEN[decimals];
    fraction = static_cast<uint64_t>(rounded % POWERS_OF_TEN[decimals]);
    return true;
}

// For numbers beyond the integer rounding (huge, tiny or with many decimals): the C library
// prints the exact binary value correctly rounded to nearest. Only an exact tie needs
// rounding of our own, and a binary fraction of n bits has exactly n decimals ending in 5,
// so a tie is a value of decimals + 1 fraction bits.
std::string library_digits(long double a, BinaryValue b, size_t decimals) {
    bool tie = b.exponent < 0 && static_cast<size_t>(-b.exponent) == decimals + 1;
    int precision = static_cast<int>(decimals + (tie ? 1 : 0));
    int length = std::snprintf(nullptr, 0, "%.*Lf", precision, a);
    std::string digits(static_cast<size_t>(length), '\0');
    std::snprintf(digits.data(), digits.size() + 1, "%.*Lf", precision, a);
    if (tie) {
        // The exact rounding takes every tie of up to MAX_EXACT_DECIMALS places, so this one
        // has at least 21 fraction digits: an odd multiple of 5^(decimals + 1) over
        // 10^(decimals + 1), whose last two digits are 25 or 75. Half away from zero raises
        // the digit before the 5, a 2 or a 7, and nothing carries.
        static_assert(MAX_EXACT_DECIMALS >= 1);
        digits.pop_back();
        assert(digits.back() == '2' || digits.back() == '7');
        ++digits.back();
    }
    return digits;
}

// Digits of the quick way, two at a time.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of v, 1 for 0. bit_width x 1233 / 4096 is floor(log10 2^bits)
// for every width up to 64, which leaves only one power of ten to compare with.
size_t digit_count(uint64_t v) {
    v |= 1;  // changes no count, since no power of ten is odd but 1
    const auto t = static_cast<size_t>((std::bit_width(v) * 1233) >> 12);
    return t + (v >= POWERS_OF_TEN[t] ? 1 : 0);
}

// Writes exactly `count` digits of v, with leading zeros, so that they end before p. The
// digits go straight to the result: a copy from a buffer of single-byte stores would stall on
// the wide load that copies them.
void write_digits(char* p, uint64_t v, size_t count) {
    for (; count >= 2; count -= 2) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (v % 100), 2);
        v /= 100;
    }
    if (count != 0) p[-1] = static_cast<char>('0' + v % 10);
}

// Writes the sign, the integer digits, the point and the decimals from p on.
void write_number(char* p, const MaskField& field, bool negative, uint64_t integer,
                  size_t integer_digits, uint64_t fraction) {
    if (negative) *p++ = '-';
    p += integer_digits;
    write_digits(p, integer, integer_digits);
    if (field.has_point) {
        *p++ = '.';
        write_digits(p + field.decimals, fraction, field.decimals);
    }
}

// The mask's text with a rounded number in its field: `integer` before the point and
// `fraction` (below 10^decimals) after it. The same text as assemble() gives, written in
// place.
std::string place_rounded(std::string_view mask, const MaskField& field, bool negative,
                          uint64_t integer, uint64_t fraction) {
    size_t integer_digits = digit_count(integer);
    // Before a point the "0" of a number below 1 gives way to the sign when space is short.
    if (integer == 0 && field.has_point && 1 + (negative ? 1 : 0) > field.integer_positions)
        integer_digits = 0;
    const size_t body = (negative ? 1 : 0) + integer_digits;
    const size_t after_body = field.has_point ? 1 + field.decimals : 0;

    if (body <= field.integer_positions) {
        // The usual read-out keeps the mask's length: only the field's characters change.
        std::string out(mask.data(), mask.size());
        char* p = out.data() + field.start;
        for (size_t i = body; i < field.integer_positions; ++i) *p++ = ' ';
        write_number(p, field, negative, integer, integer_digits, fraction);
        return out;
    }
    const size_t tail = mask.size() - field.end;
    std::string out(field.start + 1 + body + after_body + tail, '%');
    char* p = out.data();
    std::copy(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(field.start), p);
    std::copy(mask.begin() + static_cast<std::ptrdiff_t>(field.end), mask.end(),
              p + field.start + 1 + body + after_body);
    write_number(p + field.start + 1, field, negative, integer, integer_digits, fraction);
    return out;
}

// The exponents and decimals that format_binary() takes: every read-out of a replay, which
// the general rounding above would format more slowly.
bool fits_binary(int exponent, size_t decimals) {
    return exponent >= -64 && exponent <= 63 && decimals <= MAX_EXACT_DECIMALS;
}

// The masked text of significand x 2^(exponent - 63), rounded to the field's decimals half
// away from zero. One 64 x 64-bit product and no division: the bits below the point, times
// 10^decimals, give the decimals in the high word and what is left over in the low one.
std::string format_binary(std::string_view mask, const MaskField& field, bool negative,
                          uint64_t significand, int exponent) {
    const uint64_t scale = POWERS_OF_TEN[field.decimals];
    uint64_t integer;
    uint64_t fraction;
    bool round_up;
    if (exponent >= 0) {
        // The integer part fits 64 bits; `below` is the rest as a fraction of 2^64.
        integer = exponent == 63 ? significand : significand >> (63 - exponent);
        const uint64_t below = exponent == 63 ? 0 : significand << (exponent + 1);
        const Uint128 scaled = static_cast<Uint128>(below) * scale;
        fraction = static_cast<uint64_t>(scaled >> 64);
        round_up = (static_cast<uint64_t>(scaled) >> 63) != 0;
    } else {
        // Below 1: the value times 10^decimals is the product shifted by 64 to 127 bits.
        integer = 0;
        const int shift = 63 - exponent;
        const Uint128 scaled = static_cast<Uint128>(significand) * scale;
        fraction = static_cast<uint64_t>(scaled >> shift);
        round_up = ((scaled >> (shift - 1)) & 1) != 0;
    }
    if (round_up && ++fraction == scale) {
        fraction = 0;
        ++integer;  // at most 2^63 here, since a 63-bit integer part leaves no fraction bits
    }
    return place_rounded(mask, field, negative, integer, fraction);
}

// Every finite value: exact rounding in 128 bits where it reaches, the C library beyond.
std::string format_any(std::string_view mask, const MaskField& field, long double value) {
    if (!std::isfinite(value)) throw StepError{ILLEGAL_FUNCTION_CALL};
    // -0 has no sign to show.
    bool negative = value < 0;
    long double magnitude = std::fabs(value);
    BinaryValue binary = split_binary(magnitude);

    Uint128 integer_part;
    uint64_t fraction;
    if (round_exactly(binary, field.decimals, integer_part, fraction)) {
        char integer_buffer[40];
        char fraction_buffer[MAX_EXACT_DECIMALS];
        for (size_t i = field.decimals; i > 0; --i) {
            fraction_buffer[i - 1] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        return assemble(mask, field, negative, decimal_digits(integer_part, integer_buffer),
                        {fraction_buffer, field.decimals});
    }

    std::string digits = library_digits(magnitude, binary, field.decimals);
    std::string_view all = digits;
    size_t point = all.find('.');
    std::string_view integer_digits = all.substr(0, point);
    std::string_view fraction_digits =
        point == std::string_view::npos ? std::string_view{} : all.substr(point + 1);
    return assemble(mask, field, negative, integer_digits, fraction_digits);
}

}  // namespace

FitRange fit_range(std::string_view mask) {
    constexpr FitRange NONE{1, 0};
    MaskField field;
    try {
        field = find_field(mask);
    } catch (const StepError&) {
        return NONE;
    }
    // p integer positions hold any rounded magnitude up to 10^p - 1, and a negative one up to
    // 10^(p-1) - 1 beside its "-"; values within those bounds round to at most that many digits.
    // The "0" that a number below 1 may drop only makes the text shorter than the field.
    const size_t p = field.integer_positions;
    if (p == 0 || p > 18) return NONE;
    const int64_t highest = static_cast<int64_t>(POWERS_OF_TEN[p] - 1);
    const int64_t lowest = p >= 2 ? -static_cast<int64_t>(POWERS_OF_TEN[p - 1] - 1) : 0;
    FitRange range{static_cast<long double>(lowest), static_cast<long double>(highest)};
    // The bounds are whole numbers well within 64 bits; as singles they are rounded inwards,
    // to the nearest single on their own side.
    range.lowest_integer = lowest;
    range.highest_integer = highest;
    range.lowest_single = static_cast<float>(range.lowest);
    if (static_cast<long double>(range.lowest_single) < range.lowest)
        range.lowest_single = std::nextafter(range.lowest_single, INFINITY);
    range.highest_single = static_cast<float>(range.highest);
    if (static_cast<long double>(range.highest_single) > range.highest)
        range.highest_single = std::nextafter(range.highest_single, -INFINITY);
    return range;
}

Mask::Mask(std::string_view text) : text_(text) {
    if (text.empty() || text.size() > KEPT_SIZE) return;
    // The bytes that act as controls when printed all lie below 32; a mask that holds one
    // acts on the screen, and is printed at once.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32) return;
    fit_ = fit_range(text);
    keepable_ = fit_.lowest <= fit_.highest;
    std::memcpy(kept_, text.data(), text.size());
}

std::string print_using_integer(std::string_view mask, int64_t value) {
    const MaskField field = find_field(mask);
    const bool negative = value < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (field.decimals <= MAX_EXACT_DECIMALS)
        return place_rounded(mask, field, negative, magnitude, 0);
    char buffer[40];
    return assemble(mask, field, negative, decimal_digits(magnitude, buffer), {});
}

std::string print_using_single(std::string_view mask, float value) {
    const MaskField field = find_field(mask);
    // Read from its bits, which is cheaper than going through the extended format: a 23-bit
    // significand without its leading bit, the 8-bit biased exponent and the sign.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto biased = static_cast<int>((bits >> 23) & 0xFF);
    if ((bits & 0x7FFFFFFFu) == 0) {
        if (field.decimals <= MAX_EXACT_DECIMALS) return format_binary(mask, field, false, 0, 0);
    } else if (biased != 0 && biased != 0xFF && fits_binary(biased - 127, field.decimals)) {
        const uint64_t significand = static_cast<uint64_t>((bits & 0x7FFFFFu) | 0x800000u) << 40;
        return format_binary(mask, field, (bits >> 31) != 0, significand, biased - 127);
    }
    return format_any(mask, field, static_cast<long double>(value));
}

std::string print_using_extended(std::string_view mask, long double value) {
    const MaskField field = find_field(mask);
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        // The x87 extended format: a 64-bit significand with its leading bit, then the sign
        // and a 15-bit biased exponent. Zero and the normal numbers take the quick way; the
        // denormals and the encodings that no arithmetic makes go the general one.
        unsigned char bytes[10];
        std::memcpy(bytes, &value, sizeof bytes);
        uint64_t significand;
        uint16_t sign_exponent;
        std::memcpy(&significand, bytes, 8);
        std::memcpy(&sign_exponent, bytes + 8, 2);
        const int biased = sign_exponent & 0x7FFF;
        if (biased == 0 && significand == 0) {
            if (field.decimals <= MAX_EXACT_DECIMALS)
                return format_binary(mask, field, false, 0, 0);  // -0 has no sign to show
        } else if (biased != 0 && biased != 0x7FFF && (significand >> 63) != 0 &&
                   fits_binary(biased - 16383, field.decimals)) {
            return format_binary(mask, field, (sign_exponent >> 15) != 0, significand,
                                 biased - 16383);
        }
    }
    return format_any(mask, field, value);
}

}  // namespace screen
