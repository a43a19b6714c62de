// The rules of the FrameLog line that Kibplot and Kibraw read alike.
#include "common/frame_line.h"

#include <cfloat>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/screen/text.h"

namespace common {

namespace {

constexpr int UNSHIFT_FIRST = 6;
constexpr int UNSHIFT_LAST = 29;
constexpr int UNSHIFT_ABOVE = 111;
constexpr int UNSHIFT_BY = 64;

// The characters of the line at columns [first, first + width), as many as it holds. The same
// text as middle_substring gives, without making a copy on every field of every line.
std::string_view columns_of(std::string_view line, int first, int width) {
    size_t start = static_cast<size_t>(first - 1);
    if (start >= line.size()) return {};
    return line.substr(start, static_cast<size_t>(width));
}

// A decimal field of digits only, as nearly every SpacedDecimal field is: its value, which is
// the reading that string_value gives it. False for any other text, which takes the general
// reading.
bool plain_digits(std::string_view text, int32_t& value) {
    if (text.empty() || text.size() > 9) return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The reading of "&H" and a field's text: the hexadecimal digits from the first character up
// to the first that is none. Three digits cannot overflow, and the whole number needs no
// rounding, so it is formed as an integer.
int32_t hex_reading(std::string_view text) {
    int32_t value = 0;
    for (char c : text) {
        const int digit = screen::hex_digit_value(static_cast<unsigned char>(c));
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

#ifdef __SSE2__
constexpr size_t FIELDS_START = 5;  // column 6, 0-based
constexpr size_t FIELD_STEP[5] = {0, 3, 3, 4, 5};

// Sixteen characters at a time, for a line whose field characters are all digits, as nearly
// every line's are. The characters of the fields from column 6 on are taken in two or three
// overlapping blocks of sixteen; each gives every character's digit value and a bit for each
// character that is a digit. When every field character is one, each field is its three or
// four digit values put together; otherwise the fields are read one by one.
struct Blocks {
    int count;
    size_t start[3];  // from column 6
    int needed[3];    // the bits of the field characters in each block
};

constexpr int field_bits(size_t start, size_t step, size_t width) {
    int bits = 0;
    for (size_t i = 0; i < 16; ++i) {
        const size_t at = start + i;
        if (at < FIELD_COUNT * step && at % step < width) bits |= 1 << i;
    }
    return bits;
}

constexpr Blocks blocks_of(size_t step, size_t width, int count, size_t second, size_t third) {
    return {count,
            {0, second, third},
            {field_bits(0, step, width), field_bits(second, step, width),
             field_bits(third, step, width)}};
}

constexpr Blocks BLOCKS[5] = {
    {},
    blocks_of(3, 3, 2, 8, 0),
    blocks_of(3, 3, 2, 8, 0),
    blocks_of(4, 3, 2, 16, 0),
    blocks_of(5, 4, 3, 16, 23),
};

inline __m128i bytes_within(__m128i v, char low, char high) {
    // Signed comparisons: a byte above 127 is below every character tested for.
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
}

// The values of sixteen hexadecimal digits into `digits`; a bit for each that is one.
inline int hex_block(__m128i v, unsigned char* digits) {
    const __m128i decimal = bytes_within(v, '0', '9');
    const __m128i letter = bytes_within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'f');
    // The low four bits are the value of "0" to "9" and one more than the value less 10 of
    // "A" to "F" and "a" to "f".
    const __m128i value = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x0F)),
                                       _mm_and_si128(letter, _mm_set1_epi8(9)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits), value);
    return _mm_movemask_epi8(_mm_or_si128(decimal, letter));
}

// The values of sixteen decimal digits into `digits`; a bit for each that is one.
inline int decimal_block(__m128i v, unsigned char* digits) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits), _mm_sub_epi8(v, _mm_set1_epi8('0')));
    return _mm_movemask_epi8(bytes_within(v, '0', '9'));
}

// Sixteen characters from column 6 + `at` as unshifting leaves them: those of columns 6 to 29
// lose 64 where their code is above 111.
inline __m128i unshifted_block(__m128i v, size_t at) {
    static_assert(UNSHIFT_FIRST - 1 == FIELDS_START && UNSHIFT_ABOVE == 111 && UNSHIFT_BY == 64);
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i within = _mm_cmplt_epi8(_mm_add_epi8(index, _mm_set1_epi8(static_cast<char>(at))),
                                          _mm_set1_epi8(UNSHIFT_LAST - UNSHIFT_FIRST + 1));
    const __m128i marked = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(112)), v);
    return _mm_sub_epi8(v, _mm_and_si128(_mm_and_si128(marked, within), _mm_set1_epi8(UNSHIFT_BY)));
}

// UNSHIFTED: the fields as they read once the line is unshifted, from the line as it stands;
// when they are read here, the line (`line_bytes`, the same bytes) is then unshifted in place
// from the same blocks. They cover columns 6 to 29, and hold the line's own bytes past them.
template <int KIND, bool UNSHIFTED, typename Value>
bool fields_at_once(std::string_view line, Value (&values)[FIELD_COUNT], char* line_bytes) {
    constexpr Blocks blocks = BLOCKS[KIND];
    constexpr bool DECIMAL = KIND == SpacedDecimal;
    constexpr size_t STEP = FIELD_STEP[KIND];
    // Every block lies past column 29, so a line read here can always be unshifted.
    static_assert(FIELDS_START + blocks.start[blocks.count - 1] + 16 >= UNSHIFT_LAST);
    if (line.size() < FIELDS_START + blocks.start[blocks.count - 1] + 16) return false;
    const auto* from = reinterpret_cast<const unsigned char*>(line.data()) + FIELDS_START;
    static_assert(blocks.start[0] == 0 && blocks.start[1] <= 16 &&
                  blocks.start[1] + 16 >= UNSHIFT_LAST - UNSHIFT_FIRST + 1);
    unsigned char digits[48];
    __m128i block[3];
    bool all = true;
#pragma GCC unroll 3
    for (int b = 0; b < blocks.count; ++b) {
        const size_t at = blocks.start[b];
        block[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        if constexpr (UNSHIFTED) block[b] = unshifted_block(block[b], at);
        const int found =
            DECIMAL ? decimal_block(block[b], digits + at) : hex_block(block[b], digits + at);
        all &= (found & blocks.needed[b]) == blocks.needed[b];
    }
    if (!all) return false;
    if constexpr (UNSHIFTED) {
        // Every block is loaded before any is stored, so none is unshifted twice.
#pragma GCC unroll 3
        for (int b = 0; b < blocks.count; ++b)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line_bytes + FIELDS_START + blocks.start[b]),
                             block[b]);
    }
#pragma GCC unroll 8
    for (int field = 0; field < FIELD_COUNT; ++field) {
        const unsigned char* d = digits + field * STEP;
        values[field] = static_cast<Value>(DECIMAL ? d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]
                                                   : d[0] * 256 + d[1] * 16 + d[2]);
    }
    return true;
}

template <bool UNSHIFTED, typename Value>
bool fields_at_once(std::string_view line, int kind, Value (&values)[FIELD_COUNT],
                    char* line_bytes = nullptr) {
    switch (kind) {
    case PackedHex:
    case ShiftedHex: return fields_at_once<PackedHex, UNSHIFTED>(line, values, line_bytes);
    case SpacedHex: return fields_at_once<SpacedHex, UNSHIFTED>(line, values, line_bytes);
    default: return fields_at_once<SpacedDecimal, UNSHIFTED>(line, values, line_bytes);
    }
}
#endif

// The reading of a decimal field's text, by string_value's rule. A text of four characters
// cannot overflow it.
template <typename Value, typename Convert>
Value decimal_field(std::string_view text, Convert convert) {
    int32_t value;
    if (plain_digits(text, value)) return static_cast<Value>(value);  // at most 9999: exact
    return convert(screen::string_value(text));
}

// The fields of a line of `kind`, each kept as a `Value`: a whole reading (every hexadecimal
// field, a decimal field of digits only) as it is, since it is at most 9999 and so exact in
// either kind of value, and any other decimal reading through `convert`.
// A line cut short within its fields, or whose fields hold more than digits: each field as far
// as the line reaches.
template <typename Value, typename Convert>
void read_fields_one_by_one(std::string_view line, int kind, Value (&values)[FIELD_COUNT],
                            Convert convert) {
    const KindLayout& layout = kind_layout(kind);
    for (int field = 0; field < FIELD_COUNT; ++field) {
        const Columns& at = layout.fields[field];
        const std::string_view text = columns_of(line, at.first, at.width);
        values[field] = layout.decimal ? decimal_field<Value>(text, convert)
                                       : static_cast<Value>(hex_reading(text));
    }
}

template <typename Value, typename Convert>
void read_kind_fields(std::string_view line, int kind, Value (&values)[FIELD_COUNT],
                      Convert convert) {
#ifdef __SSE2__
    if (fields_at_once<false>(line, kind, values)) return;
#endif
    read_fields_one_by_one(line, kind, values, convert);
}

template <typename Value, typename Convert>
void unshift_and_read_fields(screen::Runtime& runtime, std::string& line, int kind, int code_step,
                             Value (&values)[FIELD_COUNT], Convert convert) {
    if (kind != PackedHex) {
#ifdef __SSE2__
        // Fields read back from bytes just rewritten by stores of other widths wait for those
        // stores to finish: nearly every line's fields are read from the line as it stands,
        // unshifted on the way, and the line is rewritten from the same blocks after. Such a
        // line holds every column that unshifting rewrites, so no step can fail.
        if (fields_at_once<true>(line, kind, values, line.data())) return;
#endif
        unshift_frame(runtime, line, code_step);
        // Unshifted, the line is what the blocks above read: too short for them, or with a
        // field character that is no digit, so that they would fail on it again.
        read_fields_one_by_one(line, kind, values, convert);
        return;
    }
    read_kind_fields(line, kind, values, convert);
}

}  // namespace

void field_values_32(std::string_view line, int kind, int32_t (&values)[FIELD_COUNT]) {
    read_kind_fields(line, kind, values, [](long double reading) { return to_int32(reading); });
}

void unshift_and_read_32(screen::Runtime& runtime, std::string& line, int kind, int code_step,
                         int32_t (&values)[FIELD_COUNT]) {
    unshift_and_read_fields(runtime, line, kind, code_step, values,
                            [](long double reading) { return to_int32(reading); });
}

void unshift_and_read_singles(screen::Runtime& runtime, std::string& line, int kind,
                              int code_step, float (&values)[FIELD_COUNT]) {
    unshift_and_read_fields(runtime, line, kind, code_step, values,
                            [](long double reading) { return to_single(reading); });
}

void unshift_frame(screen::Runtime& runtime, std::string& line, int code_step) {
#ifdef __SSE2__
    if (line.size() >= UNSHIFT_LAST) {
        // Every column is there, so no step can fail: the 24 bytes are rewritten as two blocks
        // of sixteen, from column 6 and from column 14, which end at column 29 and so within
        // the line. Both are loaded before either is stored, so none of the eight columns they
        // share is unshifted twice.
        constexpr size_t SECOND = UNSHIFT_LAST - UNSHIFT_FIRST + 1 - 16;
        auto* bytes = reinterpret_cast<__m128i*>(line.data() + FIELDS_START);
        auto* second = reinterpret_cast<__m128i*>(line.data() + FIELDS_START + SECOND);
        const __m128i first_block = unshifted_block(_mm_loadu_si128(bytes), 0);
        const __m128i second_block = unshifted_block(_mm_loadu_si128(second), SECOND);
        _mm_storeu_si128(bytes, first_block);
        _mm_storeu_si128(second, second_block);
        return;
    }
#endif
    // A line that lacks some of the columns, or a build without the blocks: a column at a time.
    for (int column = UNSHIFT_FIRST; column <= UNSHIFT_LAST; ++column) {
        int code = 0;
        runtime.step(code_step, [&] {
            code = screen::first_char_code(screen::middle_substring(line, column, 1));
        });
        if (code > UNSHIFT_ABOVE)
            screen::overwrite_substring(line, column, 1,
                                        screen::string_from_char_code(code - UNSHIFT_BY));
    }
}

namespace {
// The reading of a time text: two digits, as nearly every line has them, or the general rule.
long double time_part(std::string_view text) {
    if (text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9')
        return (text[0] - '0') * 10 + (text[1] - '0');
    return screen::string_value(text);
}
}  // namespace

long double time_offset(std::string_view line) {
    long double hours = time_part(columns_of(line, 1, 2));
    long double minutes = time_part(columns_of(line, 3, 2));
    return (hours * 60 + minutes) / 2.5L;
}

int32_t time_to_x_32_in_general(std::string_view line) { return to_int32(time_offset(line)); }

float time_to_x_single_in_general(std::string_view line) { return to_single(time_offset(line)); }

bool round_to_int64(long double value, int64_t& result) {
    // Both bounds are exact in extended precision. Above 2^62 the values are halves, and
    // 2^63 - 0.5 already rounds (to even) up to 2^63; below -2^63 they are whole numbers.
    constexpr long double LOWEST = -9223372036854775808.0L;
    constexpr long double ROUNDS_TOO_HIGH = 9223372036854775807.5L;
    if (!(value >= LOWEST && value < ROUNDS_TOO_HIGH)) return false;
    result = std::llrint(value);  // the default rounding: to nearest, ties to even
    return true;
}

int32_t to_int32(long double value) {
    int64_t whole;
    if (!round_to_int64(value, whole)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

float to_single(long double value) {
    // Half an ulp above the largest single still rounds down to it.
    constexpr long double OVERFLOW_AT = static_cast<long double>(FLT_MAX) + 0x1p103L;
    if (value >= OVERFLOW_AT) return INFINITY;
    if (value <= -OVERFLOW_AT) return -INFINITY;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

void field_singles(std::string_view line, int kind, float (&singles)[FIELD_COUNT]) {
    read_kind_fields(line, kind, singles, [](long double reading) { return to_single(reading); });
}

DeviceSelection read_device_selection(std::string_view device_select) {
    // The usual selection is a device number.
    int32_t number;
    if (plain_digits(device_select, number)) return {number & 15, false};
    // A text that starts with a letter ("ALL") has no number in front: it reads 0.
    if (!device_select.empty()) {
        const char first = device_select[0];
        if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) return {0, false};
    }
    const screen::Reading reading = screen::read_number_text(device_select);
    if (reading.overflow) return {0, true};
    int64_t whole;
    if (!round_to_int64(reading.value, whole)) return {0, false};
    return {static_cast<int32_t>(whole & 15), false};
}

void selection_overflowed() { throw screen::StepError{screen::OVERFLOW_ERROR}; }

}  // namespace common
