// The FrameLog line: its four kinds, their field columns, unshifting, the time digits and the
// conversions that both programs apply to what a line holds.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/runtime.h"

namespace common {

// The kinds bear the names the FrameLog's writers know them by, as framegen's do.
enum FrameKind : int {
    NoKind = 0,  // a 5th character outside "|.z<": nothing is decoded
    PackedHex = 1,
    ShiftedHex = 2,
    SpacedHex = 3,
    SpacedDecimal = 4,
};

// The eight fields of a line in reading order.
enum Field : int { SEQ = 0, DEV_SW = 1, CHANNEL_0 = 2 };
constexpr int FIELD_COUNT = 8;
constexpr int CHANNEL_COUNT = 6;

struct Columns {
    int first;  // 1-based
    int width;
};

struct KindLayout {
    Columns fields[FIELD_COUNT];
    int end_marker_column;
    char terminator;  // the end marker of a complete line
    bool decimal;     // SpacedDecimal reads decimal text; the others hexadecimal
};

// The layouts of kinds 1 to 4, by kind.
inline constexpr KindLayout KIND_LAYOUTS[5] = {
    {},
    {{{6, 3}, {9, 3}, {12, 3}, {15, 3}, {18, 3}, {21, 3}, {24, 3}, {27, 3}}, 30, '|', false},
    {{{6, 3}, {9, 3}, {12, 3}, {15, 3}, {18, 3}, {21, 3}, {24, 3}, {27, 3}}, 30, '.', false},
    {{{6, 3}, {10, 3}, {14, 3}, {18, 3}, {22, 3}, {26, 3}, {30, 3}, {34, 3}}, 38, 'z', false},
    {{{6, 4}, {11, 4}, {16, 4}, {21, 4}, {26, 4}, {31, 4}, {36, 4}, {41, 4}}, 45, '>', true},
};

// The layout of kinds 1 to 4.
inline const KindLayout& kind_layout(int kind) {
    assert(kind >= PackedHex && kind <= SpacedDecimal);  // kind 0 decodes nothing
    return KIND_LAYOUTS[kind];
}

// Sets `text` to the character at a 1-based column as a text of one character, or to the empty
// text when the line is shorter: what middle_substring(line, column, 1) gives. A text that
// already holds one character, as a marker nearly always does, only has that character
// replaced.
inline void assign_column_text(std::string& text, std::string_view line, int column) {
    const auto at = static_cast<size_t>(column - 1);
    if (at >= line.size()) {
        text.clear();
    } else if (text.size() == 1) {
        text[0] = line[at];
    } else {
        text.assign(1, line[at]);
    }
}

// The kind of a line from its 5th character, the text of one column as assign_column_text
// leaves it: its position in "|.z<". An empty marker (a line of fewer than 5 characters) is
// found at position 1, so such a line counts as PackedHex.
inline int frame_kind(std::string_view kind_marker) {
    assert(kind_marker.size() <= 1);
    if (kind_marker.empty()) return PackedHex;
    switch (kind_marker[0]) {
    case '|': return PackedHex;
    case '.': return ShiftedHex;
    case 'z': return SpacedHex;
    case '<': return SpacedDecimal;
    default: return NoKind;
    }
}

// Whether an end marker is the kind's terminator (an empty one, from a short line, is not).
inline bool is_terminator(std::string_view end_marker, const KindLayout& layout) {
    return end_marker.size() == 1 && end_marker[0] == layout.terminator;
}

// Columns 1 to 3 must be digits; a column beyond the end of the line counts as one.
inline bool time_digits_pass(std::string_view line) {
    auto digit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
    if (line.size() >= 3) return digit(line[0]) && digit(line[1]) && digit(line[2]);
    for (char c : line)
        if (!digit(c)) return false;
    return true;
}

// All eight fields of a line of kind 1 to 4, in field order, in one pass, by the 32-bit rule
// below: "&H" and the field's text for the hexadecimal kinds (always a whole number, 0 to
// 4095), the text itself for SpacedDecimal. A field beyond the end of the line reads 0.
void field_values_32(std::string_view line, int kind, int32_t (&values)[FIELD_COUNT]);

// Rewrites columns 6 to 29 in place: a code above 111 becomes the character 64 codes lower.
// Each missing column fails its own step (`code_step`) with error 5.
void unshift_frame(screen::Runtime& runtime, std::string& line, int code_step);

// A decoded line's fields as the programs read them: the line unshifted first, for every kind
// but PackedHex, then all eight fields read as field_values_32 or field_singles read them.
void unshift_and_read_32(screen::Runtime& runtime, std::string& line, int kind, int code_step,
                         int32_t (&values)[FIELD_COUNT]);
void unshift_and_read_singles(screen::Runtime& runtime, std::string& line, int kind,
                              int code_step, float (&values)[FIELD_COUNT]);

// The hours (columns 1-2) and minutes (columns 3-4) of the line, as x offset before rounding:
// 2.5 minutes per pixel.
long double time_offset(std::string_view line);
// The x offset as each program keeps it, for any line: Kibplot's by the 32-bit rule, Kibraw's
// as the nearest single to time_offset. time_to_x_32 and time_to_x_single below give the same.
int32_t time_to_x_32_in_general(std::string_view line);
float time_to_x_single_in_general(std::string_view line);

// Hours x 60 + minutes of a line whose first four characters are digits, as nearly every
// line's are; -1 for any other, which takes the general reading.
inline int plain_time_minutes(std::string_view line) {
    if (line.size() < 4) return -1;
    const unsigned h1 = static_cast<unsigned char>(line[0]) - '0';
    const unsigned h2 = static_cast<unsigned char>(line[1]) - '0';
    const unsigned m1 = static_cast<unsigned char>(line[2]) - '0';
    const unsigned m2 = static_cast<unsigned char>(line[3]) - '0';
    if ((h1 > 9) | (h2 > 9) | (m1 > 9) | (m2 > 9)) return -1;
    return static_cast<int>((h1 * 10 + h2) * 60 + m1 * 10 + m2);
}

inline int32_t time_to_x_32(std::string_view line) {
    const int minutes = plain_time_minutes(line);
    // minutes / 2.5 is 2 x minutes / 5, whose fraction is .0, .2, .4, .6 or .8 and never .5:
    // the nearest integer is the quotient rounded up from .6 on.
    if (minutes >= 0) return (2 * minutes + 2) / 5;
    return time_to_x_32_in_general(line);
}

inline float time_to_x_single(std::string_view line) {
    const int minutes = plain_time_minutes(line);
    // 2 x minutes / 5 divided in single precision, which rounds the exact quotient once. The
    // quotient's fraction (.2, .4, .6 or .8) is never half a single's step, so rounding it
    // first to extended precision, as time_offset does, gives the same single.
    if (minutes >= 0) return static_cast<float>(2 * minutes) / 5.0f;
    return time_to_x_single_in_general(line);
}

// Nearest integer, ties to even, as a signed 64-bit integer; false when out of that range.
bool round_to_int64(long double value, int64_t& result);

// The nearest single to an extended value; beyond the single range, an infinity.
float to_single(long double value);
// All eight fields of a line of kind 1 to 4 as singles (Kibraw's readings), in one pass.
void field_singles(std::string_view line, int kind, float (&singles)[FIELD_COUNT]);

// The 32-bit rule: the low 32 bits of the rounded 64-bit integer; 0 outside the 64-bit range.
int32_t to_int32(long double value);

// The device that a device selection names, its reading rounded, AND 15, in two halves, so that
// a replay reads its selection once and not at every line: the reading (which never raises),
// then the device, which raises OVERFLOW_ERROR when the reading overflowed.
struct DeviceSelection {
    int32_t device = 0;
    bool overflow = false;
};
DeviceSelection read_device_selection(std::string_view device_select);
[[noreturn]] void selection_overflowed();
inline int32_t wanted_device_of(const DeviceSelection& selection) {
    if (selection.overflow) [[unlikely]] selection_overflowed();
    return selection.device;
}

}  // namespace common
