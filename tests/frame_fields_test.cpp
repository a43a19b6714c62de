// The readings of one FrameLog line (its kind, the digit test of its time, its eight fields and
// its time position) against the general rules they stand for, formed here from the layer's own
// text operations: fixed tables of edges, every four-digit time, and seeded random lines of
// every kind, whole and cut short, clean and spoilt.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/frame_line.h"
#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"
#include "platform/screen/text.h"

namespace {

// The field columns of the line format: first column and width of each field, in field order.
struct Layout {
    int first[common::FIELD_COUNT];
    int width;
    bool decimal;
    int length;  // of a complete line
    char marker;
};

const Layout LAYOUTS[5] = {
    {},
    {{6, 9, 12, 15, 18, 21, 24, 27}, 3, false, 30, '|'},
    {{6, 9, 12, 15, 18, 21, 24, 27}, 3, false, 30, '.'},
    {{6, 10, 14, 18, 22, 26, 30, 34}, 3, false, 38, 'z'},
    {{6, 11, 16, 21, 26, 31, 36, 41}, 4, true, 45, '<'},
};

// The numeric reading of a field's text: "&H" and the text for the hexadecimal kinds, the text
// itself for SpacedDecimal.
long double general_reading(const std::string& line, int kind, int field) {
    const Layout& layout = LAYOUTS[kind];
    const std::string text = screen::middle_substring(line, layout.first[field], layout.width);
    return screen::string_value(layout.decimal ? text : screen::concatenate_strings("&H", text));
}

void expect_fields_as_read_one_by_one(const std::string& line, int kind) {
    int32_t values[common::FIELD_COUNT];
    float singles[common::FIELD_COUNT];
    common::field_values_32(line, kind, values);
    common::field_singles(line, kind, singles);
    for (int field = 0; field < common::FIELD_COUNT; ++field) {
        const long double reading = general_reading(line, kind, field);
        EXPECT_EQ(values[field], common::to_int32(reading))
            << "kind " << kind << " field " << field << " of \"" << line << "\"";
        EXPECT_EQ(std::bit_cast<uint32_t>(singles[field]),
                  std::bit_cast<uint32_t>(common::to_single(reading)))
            << "kind " << kind << " field " << field << " of \"" << line
            << "\": " << singles[field];
    }
}

// A SpacedDecimal line of eight four-character field texts.
std::string spaced_decimal(const std::vector<std::string>& fields) {
    std::string line = "0930<";
    for (size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? " " : "") + fields[i];
    return line + ">";
}

struct FieldCase {
    int kind;
    std::string line;
    int32_t values[common::FIELD_COUNT];
};

TEST(FrameFields, FieldsOfTheExampleLinesAndTheirEdges) {
    const FieldCase cases[] = {
        // The example frame in each kind (unshifted where the kind is).
        {1, "0930|01A021800400C00FFF1234AB|", {26, 33, 2048, 1024, 3072, 4095, 291, 1195}},
        {2, "0930.01A021800400C00FFF1234AB.", {26, 33, 2048, 1024, 3072, 4095, 291, 1195}},
        {3, "0930z01A 021 800 400 C00 FFF 123 4AB z", {26, 33, 2048, 1024, 3072, 4095, 291, 1195}},
        {4,
         "0930<0026 0033 2048 1024 3072 4095 0291 1195>",
         {26, 33, 2048, 1024, 3072, 4095, 291, 1195}},
        // Lower case, and digits up to the first that is none.
        {1, "0930|abcdefABCDEF1F 1G51F0f0Fz|", {0xABC, 0xDEF, 0xABC, 0xDEF, 31, 1, 0x1F0, 0xF0F}},
        {1, "0930|p00 001ppp000000000000000|", {0, 0, 1, 0, 0, 0, 0, 0}},
        // A byte above 127 is no digit; the column between two fields is never read.
        {3,
         "0930z\xC1"
         "23X456Y789 ABC DEF 000 FFF 001 z",
         {0, 0x456, 0x789, 0xABC, 0xDEF, 0, 0xFFF, 1}},
        // Decimal texts: blanks anywhere, signs, fractions, exponents, "&H", "&O".
        {4,
         spaced_decimal({"  26", "2 6 ", "-001", "12.5", "13.5", "1E3 ", "&HFF", "&O17"}),
         {26, 26, -1, 12, 14, 1000, 255, 15}},
        {4,
         spaced_decimal({"5E9 ", "9E99", "+0.5", "1.5 ", "0100", " .5 ", "-.5 ", "1d2 "}),
         {static_cast<int32_t>(5000000000LL - 4294967296LL), 0, 0, 2, 100, 0, 0, 100}},
        // Cut short: the missing fields read 0, a field cut inside reads what it holds.
        {1, "0930|01A02", {26, 2, 0, 0, 0, 0, 0, 0}},
        {3, "0930z01A 021 800 400 C00 FFF 123 4", {26, 33, 2048, 1024, 3072, 4095, 291, 4}},
        {4,
         "0930<0026 0033 2048 1024 3072 4095 0291 11",
         {26, 33, 2048, 1024, 3072, 4095, 291, 11}},
        {1, "", {}},
        {1, "123", {}},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t values[common::FIELD_COUNT];
        common::field_values_32(c.line, c.kind, values);
        for (int field = 0; field < common::FIELD_COUNT; ++field)
            EXPECT_EQ(values[field], c.values[field]) << "field " << field;
        expect_fields_as_read_one_by_one(c.line, c.kind);
    }
}

// Characters a field may meet: digits and hexadecimal letters most of the time, and now and
// then anything a decimal reading or a broken line can hold.
char field_character(std::mt19937& random, int kind, double clean) {
    static const std::string HEX = "0123456789ABCDEFabcdef";
    static const std::string DIGITS = "0123456789";
    static const std::string ODD =
        std::string(" \t+-.eEdDhHoO&GgZzp/:@`[\x7F\x80\xC6\xFF\r\n\x1A") + '\0';
    std::uniform_real_distribution<double> chance(0, 1);
    const std::string& pool =
        chance(random) < clean ? (kind == common::SpacedDecimal ? DIGITS : HEX) : ODD;
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random)];
}

// A line of `kind` for the round-th case: clean (mostly digits, blanks between the fields) or
// less so by turns; whole, a little longer, or cut at any length near the ends of the fields.
std::string random_line(std::mt19937& random, int kind, int round) {
    static const double cleanness[] = {1.0, 0.99, 0.9, 0.5, 0.0};
    const Layout& layout = LAYOUTS[kind];
    const double clean = cleanness[round % 5];
    std::string line = "0930";
    line += layout.marker;
    for (int column = 6; column <= layout.length + 8; ++column) {
        const bool between = layout.decimal ? (column - 6) % 5 == 4
                             : kind == common::SpacedHex ? (column - 6) % 4 == 3
                                                         : false;
        line += between && clean > 0.5 ? ' ' : field_character(random, kind, clean);
    }
    const int cut = std::uniform_int_distribution<int>(0, layout.length + 8)(random);
    line.resize(round % 3 == 0 ? static_cast<size_t>(cut)
                               : static_cast<size_t>(layout.length + round % 7 - 3));
    return line;
}

TEST(FrameFields, RandomLinesReadAsTheirFieldsOneByOne) {
    std::mt19937 random(17);
    for (int kind = common::PackedHex; kind <= common::SpacedDecimal; ++kind) {
        for (int round = 0; round < 4000; ++round) {
            const std::string line = random_line(random, kind, round);
            expect_fields_as_read_one_by_one(line, kind);
            if (HasFailure()) return;
        }
    }
}

// Unshifting by its rule, formed from the layer's text operations: each of columns 6 to 29 in
// its own step, which fails where the line lacks the column; a code above 111 becomes the
// character 64 codes lower.
void unshift_by_the_rule(screen::Runtime& runtime, std::string& line, int code_step) {
    for (int column = 6; column <= 29; ++column) {
        runtime.step(code_step, [&] {
            const int code = screen::first_char_code(screen::middle_substring(line, column, 1));
            if (code > 111)
                screen::overwrite_substring(line, column, 1,
                                            screen::string_from_char_code(code - 64));
        });
    }
}

// Unshifting alone, and unshifting and reading in one call, against the rule and then the
// reading in turn: the fields, the line left, and the messages of the columns that a short line
// lacks. Lines of every kind, with characters of columns 6 to 29 shifted up by 64 as a shifting
// writer does, and the bytes around 112.
TEST(FrameFields, UnshiftingAndReadingAtOnceIsTheTwoInTurn) {
    std::mt19937 random(29);
    std::uniform_real_distribution<double> chance(0, 1);
    // One runtime for each way, its messages cleared for each line: a runtime holds a whole
    // surface, too much to make anew for each of twelve thousand lines.
    screen::HeadlessBackend turn_backend, alone_backend, once_backend;
    screen::Runtime turn_runtime(turn_backend), alone_runtime(alone_backend),
        once_runtime(once_backend);
    for (int kind = common::PackedHex; kind <= common::SpacedDecimal; ++kind) {
        for (int round = 0; round < 3000; ++round) {
            std::string line = random_line(random, kind, round);
            for (size_t at = 5; at < line.size(); ++at) {
                auto& c = reinterpret_cast<unsigned char&>(line[at]);
                const double shift = chance(random);
                if (at < 29 && shift < 0.3 && c >= 48 && c < 192)
                    c = static_cast<unsigned char>(c + 64);
                else if (shift > 0.97)
                    c = static_cast<unsigned char>(110 + random() % 4);
            }
            SCOPED_TRACE("kind " + std::to_string(kind) + " line \"" + line + "\"");

            turn_backend.messages.clear();
            alone_backend.messages.clear();
            once_backend.messages.clear();
            std::string turn_line = line, alone_line = line, once_line = line;
            if (kind != common::PackedHex) {
                unshift_by_the_rule(turn_runtime, turn_line, 7);
                common::unshift_frame(alone_runtime, alone_line, 7);
                ASSERT_EQ(alone_line, turn_line);
                ASSERT_EQ(alone_backend.messages.size(), turn_backend.messages.size());
                for (size_t m = 0; m < alone_backend.messages.size(); ++m)
                    ASSERT_EQ(alone_backend.messages[m].text, turn_backend.messages[m].text);
            }
            int32_t turn_values[common::FIELD_COUNT], once_values[common::FIELD_COUNT];
            float turn_singles[common::FIELD_COUNT], once_singles[common::FIELD_COUNT];
            common::field_values_32(turn_line, kind, turn_values);
            common::field_singles(turn_line, kind, turn_singles);
            common::unshift_and_read_32(once_runtime, once_line, kind, 7, once_values);
            ASSERT_EQ(once_line, turn_line);
            std::string singles_line = line;
            common::unshift_and_read_singles(once_runtime, singles_line, kind, 7, once_singles);
            ASSERT_EQ(singles_line, turn_line);
            for (int field = 0; field < common::FIELD_COUNT; ++field) {
                ASSERT_EQ(once_values[field], turn_values[field]) << "field " << field;
                ASSERT_EQ(std::bit_cast<uint32_t>(once_singles[field]),
                          std::bit_cast<uint32_t>(turn_singles[field]))
                    << "field " << field;
            }
            // Each call reports the missing columns once, as unshifting alone does.
            ASSERT_EQ(once_backend.messages.size(), 2 * turn_backend.messages.size());
            for (size_t m = 0; m < once_backend.messages.size(); ++m)
                ASSERT_EQ(once_backend.messages[m].text,
                          turn_backend.messages[m % turn_backend.messages.size()].text);
        }
    }
}

TEST(FrameFields, KindOfTheFifthCharacter) {
    struct KindCase {
        std::string marker;
        int kind;
    };
    const KindCase cases[] = {
        {"|", 1}, {".", 2}, {"z", 3}, {"<", 4}, {"", 1}, {"Z", 0}, {"x", 0}, {">", 0},
        {" ", 0}, {"\xFC", 0},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(common::frame_kind(c.marker), c.kind) << "\"" << c.marker << "\"";
    // Every character the column can hold: its position in "|.z<".
    for (int code = 0; code < 256; ++code) {
        const std::string marker(1, static_cast<char>(code));
        EXPECT_EQ(common::frame_kind(marker), screen::find_substring("|.z<", marker))
            << "code " << code;
    }
}

TEST(FrameFields, DigitTestOfTheFirstThreeColumns) {
    struct DigitCase {
        std::string line;
        bool pass;
    };
    const DigitCase cases[] = {
        {"", true},       {"1", true},      {"12", true},    {"123", true},  {"123x", true},
        {"0930|", true},  {"12:5", false},  {"1x", false},   {"x", false},   {" 930", false},
        {"0 30", false},  {"09/0", false},  {"09:0", false}, {"\xB0" "12", false},
    };
    for (const DigitCase& c : cases) {
        bool pass = true;
        for (int column = 1; column <= 3; ++column)
            if (screen::find_substring("0123456789", screen::middle_substring(c.line, column, 1)) ==
                0)
                pass = false;
        ASSERT_EQ(pass, c.pass) << c.line;
        EXPECT_EQ(common::time_digits_pass(c.line), c.pass) << c.line;
    }
}

TEST(FrameFields, MarkersAreTheCharacterAtTheirColumn) {
    const std::string before[] = {"", "|", "ab", std::string(40, 'q')};
    const std::string lines[] = {"", "0930", "0930|", "0930|01A021800400C00FFF1234AB|x"};
    for (const std::string& was : before) {
        for (const std::string& line : lines) {
            for (int column : {1, 5, 30, 31, 45}) {
                std::string text = was;
                common::assign_column_text(text, line, column);
                EXPECT_EQ(text, screen::middle_substring(line, column, 1))
                    << "column " << column << " of \"" << line << "\" over \"" << was << "\"";
            }
        }
    }
    const common::KindLayout& packed = common::kind_layout(common::PackedHex);
    EXPECT_TRUE(common::is_terminator("|", packed));
    EXPECT_FALSE(common::is_terminator("", packed));
    EXPECT_FALSE(common::is_terminator(".", packed));
    EXPECT_FALSE(common::is_terminator("||", packed));
    EXPECT_TRUE(common::is_terminator(">", common::kind_layout(common::SpacedDecimal)));
    EXPECT_FALSE(common::is_terminator("<", common::kind_layout(common::SpacedDecimal)));
}

// (hours x 60 + minutes) / 2.5 from the hours and minutes texts.
long double general_time_offset(const std::string& line) {
    return (screen::string_value(screen::left_substring(line, 2)) * 60 +
            screen::string_value(screen::middle_substring(line, 3, 2))) /
           2.5L;
}

TEST(FrameFields, TimePositionOfEveryFourDigitTimeAndOfOddTexts) {
    std::vector<std::string> lines;
    for (int time = 0; time <= 9999; ++time) {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", time);
        lines.push_back(text);
        lines.push_back(std::string(text) + "|01A021800400C00FFF1234AB|");
    }
    for (const char* odd : {"", "1", "12", "123", "123x", "12:5", " 930", "-130", "0-30", "1e30",
                            "&HFF", "9 9 ", "  12", "\xB0" "930", "12.5"})
        lines.push_back(odd);
    for (const std::string& line : lines) {
        const long double offset = general_time_offset(line);
        ASSERT_EQ(common::time_to_x_32(line), common::to_int32(offset)) << line;
        ASSERT_EQ(std::bit_cast<uint32_t>(common::time_to_x_single(line)),
                  std::bit_cast<uint32_t>(common::to_single(offset)))
            << line;
    }
    struct TimeCase {
        const char* line;
        int32_t x;
        float raw_x;
    };
    const TimeCase cases[] = {
        {"0001", 0, 0.4f},    {"0002", 1, 0.8f},     {"0004", 2, 1.6f},   {"0930", 228, 228},
        {"1200", 288, 288},   {"2359", 576, 575.6f}, {"2400", 576, 576},  {"123x", 289, 289.2f},
        {"1230", 300, 300},   {"", 0, 0},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(common::time_to_x_32(c.line), c.x) << c.line;
        EXPECT_EQ(common::time_to_x_single(c.line), c.raw_x) << c.line;
    }
}

}  // namespace
