// The settings item reader: files read item by item into texts, 32-bit integers, doubles and
// singles, with the separators, the number forms, the ranges and the failures.
#include "platform/screen/files.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/errors.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "support/unreadable_file.h"

namespace {

using testing_support::error_of;

using screen::StepError;
using screen::FileTable;

constexpr int OVERFLOW = screen::OVERFLOW_ERROR;
constexpr int PAST_END = screen::INPUT_PAST_END_OF_FILE;

// Selects the target type, and so the overload of input_number_from_file that check_read calls.
enum class Kind { TEXT, INT32, DOUBLE, SINGLE };

// One read of the sequence and what it must give.
struct Read {
    Kind kind;
    std::string text;
    // Holds the expected number for all three number kinds; check_read narrows it to the target's
    // type before comparing, so single(0.1f) widens 0.1f to double here and casts back to the same
    // float.
    double number;
    // The error number the read must raise; the default 0 means the read must raise none.
    int error;
};

Read text(std::string expected, int error = 0) { return {Kind::TEXT, expected, 0, error}; }
Read int32(double expected, int error = 0) { return {Kind::INT32, "", expected, error}; }
Read real(double expected, int error = 0) { return {Kind::DOUBLE, "", expected, error}; }
// Takes a float so the expected value is rounded to single first: single(3.4E38f) compares against
// that rounded value, not against the decimal.
Read single(float expected, int error = 0) { return {Kind::SINGLE, "", expected, error}; }

// One file's bytes and the reads made on it in order, all through file number 1.
struct ItemCase {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ItemCase& c) { return out << c.name; }

// Each target starts with a value that no read below gives, so that a kept or a cleared
// value shows.
void check_read(FileTable& files, const Read& read, std::size_t index) {
    SCOPED_TRACE("read " + std::to_string(index + 1));
    switch (read.kind) {
    case Kind::TEXT: {
        std::string target = "untouched";
        EXPECT_EQ(error_of([&] { files.input_string_from_file(1, target); }), read.error);
        // An expected "" after PAST_END shows that end of data empties the text; a closed file
        // number keeps it instead, as ClosedNumberKeepsTextsAndZeroesNumbers checks.
        EXPECT_EQ(target, read.text);
        break;
    }
    case Kind::INT32: {
        int32_t target = 999;
        EXPECT_EQ(error_of([&] { files.input_number_from_file(1, target); }), read.error);
        EXPECT_EQ(target, static_cast<int32_t>(read.number));
        break;
    }
    case Kind::DOUBLE: {
        double target = 999;
        EXPECT_EQ(error_of([&] { files.input_number_from_file(1, target); }), read.error);
        EXPECT_EQ(target, read.number);
        break;
    }
    case Kind::SINGLE: {
        float target = 999;
        EXPECT_EQ(error_of([&] { files.input_number_from_file(1, target); }), read.error);
        EXPECT_EQ(target, static_cast<float>(read.number));
        break;
    }
    }
}

// Each case gets a fresh directory and file table, so file number 1 is free when the case opens
// it.
class ItemsTest : public ::testing::TestWithParam<ItemCase> {
protected:
    testing_support::TempDir dir_;
    FileTable files_;
};

TEST_P(ItemsTest, ReadsItemByItem) {
    const ItemCase& c = GetParam();
    // The reads share one file position, so whatever one read leaves unread is where the next
    // starts.
    files_.open_file(dir_.write("settings.set", c.bytes).string(), 1);
    for (std::size_t i = 0; i < c.reads.size(); ++i) check_read(files_, c.reads[i], i);
}

// In missing_item_taken_from_the_next_line the int32 read after "Supply,1" takes "Load" from the
// next line, which has no digits and gives 0; the items after that are shifted by one, so the last
// int32 read meets the end of the file.
const ItemCase SETUP_FILES[] = {
    {"kibplot_example",
     "C:\\Logs\r\nframes.txt\r\n3\r\n2\r\nI\r\nSupply,1,0\r\nLoad,1,0\r\nBackup,1,0\r\n"
     "Current,1,0\r\nInside,1.25,-12\r\nOutside,1,0\r\n",
     {text("C:\\Logs"), text("frames.txt"), text("3"), int32(2), text("I"),
      text("Supply"), real(1), int32(0), text("Load"), real(1), int32(0),
      text("Backup"), real(1), int32(0), text("Current"), real(1), int32(0),
      text("Inside"), real(1.25), int32(-12), text("Outside"), real(1), int32(0),
      text("", PAST_END)}},
    {"empty_line_shifts_the_items",
     "C:\\Logs\r\n\r\nframes.txt\r\n3\r\n2\r\n",
     {text("C:\\Logs"), text(""), text("frames.txt"), int32(3), text("2")}},
    {"missing_item_taken_from_the_next_line",
     "Supply,1\r\nLoad,1,0\r\n",
     {text("Supply"), real(1), int32(0), text("1"), real(0), int32(0, PAST_END)}},
    {"every_line_end", "a\rb\nc\r\nd\n\re\r\n\r\nf",
     {text("a"), text("b"), text("c"), text("d"), text("e"), text(""), text("f")}},
    {"quoted_text_keeps_commas_blanks_and_line_ends",
     "\"Sup, ply  x\" junk,next\r\n \"two\r\nlines\",\"open",
     {text("Sup, ply  x"), text("next"), text("two\r\nlines"), text("open")}},
    {"unquoted_text_loses_outer_blanks_and_tabs", " \t Supply Unit \t ,\tLoad\t\r\nx \"y\"",
     {text("Supply Unit"), text("Load"), text("x \"y\"")}},
    {"byte_order_mark_stays_in_the_first_text", "\xEF\xBB\xBF" "C:\\Logs\r\nx",
     {text("\xEF\xBB\xBF" "C:\\Logs"), text("x")}},
};

// "1,5" gives 1 and then 5 because the comma always ends an item. In the last case
// 2.50000000000000009 still reads as 2.5, which an int32 target rounds to even, giving 2.
const ItemCase NUMBER_FORMS[] = {
    {"decimal_comma_splits_the_number", "1,5\r\n", {real(1), int32(5)}},
    {"blanks_then_another_character_begin_the_next_item", "1.5 0\r\n1.5V 9, 1.5  ,2",
     {real(1.5), real(0), real(1.5), real(9), real(1.5), real(2)}},
    {"rest_of_the_item_skipped", "1.5V,2\r\n3x4\r\n5", {real(1.5), real(2), real(3), real(5)}},
    {"items_without_digits_are_zero", ",yes,\t5,-,&H,7\r\n",
     {real(0), real(0), real(0), real(0), real(0), real(7)}},
    {"signs_points_exponents_and_radix_prefixes",
     "   42, +7,.5,-1.25E+2,1e2,1d2,4D-1,&H1f,&hFF,&O777,&o17",
     {int32(42), int32(7), real(0.5), real(-125), real(100), real(100), real(0.4), int32(31),
      int32(255), int32(511), int32(15)}},
    {"at_most_17_significant_digits",
     "123456789012345678901,0.000123456789012345678,2.50000000000000009",
     {real(123456789012345670000.0), real(1.2345678901234567E-4), int32(2)}},
};

// Halves round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, 0.5 gives 0. 2147483647.5 rounds
// up to 2147483648, one past the int32 range, so it overflows. &HFFFFFFFF is 4294967295 and
// overflows rather than wrapping to -1. 9E-325 lies below half the smallest subnormal double and
// reads as 0 without error. 3.4028235E38 lies just above the largest single and overflows, while
// -3.402823466E38 lies just inside it.
const ItemCase TARGET_KINDS[] = {
    {"int32_rounds_to_even", "2.5,3.5,-3,&H10,-2.5,0.5,1.5",
     {int32(2), int32(4), int32(-3), int32(16), int32(-2), int32(0), int32(2)}},
    {"int32_range",
     "2147483647,-2147483648,2147483648,2147483647.5,-2147483649,&HFFFFFFFF,5",
     {int32(2147483647), int32(-2147483648.0), int32(0, OVERFLOW), int32(0, OVERFLOW),
      int32(0, OVERFLOW), int32(0, OVERFLOW), int32(5)}},
    {"double_range",
     "1.7976931348623157E308,1.8E308,-1.8D308,1E400,9E-325,5E-324,&HFFFFFFFFFFFFFFFF,"
     "&H10000000000000000,2",
     {real(DBL_MAX), real(0, OVERFLOW), real(0, OVERFLOW), real(0, OVERFLOW), real(0),
      real(4.9406564584124654E-324), real(18446744073709551615.0), real(0, OVERFLOW),
      real(2)}},
    {"single_values", "2.5,1,1.0,1E0,0.1,-3,&H10",
     {single(2.5f), single(1), single(1), single(1), single(0.1f), single(-3), single(16)}},
    {"single_range", "1E39,-1E39,3.4E38,3.4028235E38,-3.402823466E38,7",
     {single(0, OVERFLOW), single(0, OVERFLOW), single(3.4E38f), single(0, OVERFLOW),
      single(-3.402823466E38f), single(7)}},
};

// Byte 26 ends the data as the end of the file does. An item that the end of data closes is still
// read without error; only the next read gives PAST_END.
const ItemCase END_OF_DATA[] = {
    {"empty_file", "",
     {text("", PAST_END), int32(0, PAST_END), real(0, PAST_END), single(0, PAST_END)}},
    {"byte_26_ends_texts", "a,b\x1A" "c,d", {text("a"), text("b"), text("", PAST_END)}},
    {"byte_26_ends_numbers", "1,2\x1A" "3", {int32(1), int32(2), int32(0, PAST_END)}},
    {"file_starting_with_byte_26", "\x1A" "a,1", {text("", PAST_END), real(0, PAST_END)}},
    {"last_item_ends_with_the_file", "a,1", {text("a"), int32(1), text("", PAST_END)}},
};

INSTANTIATE_TEST_SUITE_P(SetupFiles, ItemsTest, ::testing::ValuesIn(SETUP_FILES),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(NumberForms, ItemsTest, ::testing::ValuesIn(NUMBER_FORMS),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(TargetKinds, ItemsTest, ::testing::ValuesIn(TARGET_KINDS),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EndOfData, ItemsTest, ::testing::ValuesIn(END_OF_DATA),
                         [](const auto& info) { return std::string(info.param.name); });

// No file is open on number 1. Every read fails with the same error; the text keeps its value, and
// each number target is set to 0.
TEST(ItemFailures, ClosedNumberKeepsTextsAndZeroesNumbers) {
    FileTable files;
    std::string name = "kept";
    int32_t offset = 5;
    double scale = 5;
    float trace = 5;
    EXPECT_EQ(error_of([&] { files.input_string_from_file(1, name); }),
              screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(error_of([&] { files.input_number_from_file(1, offset); }),
              screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(error_of([&] { files.input_number_from_file(1, scale); }),
              screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(error_of([&] { files.input_number_from_file(1, trace); }),
              screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(scale, 0);
    EXPECT_EQ(trace, 0);
}

// Each error number and the target after it, as "open 75, text 75 'kept', number 75 0".
std::string read_items_of_unreadable(const std::string& path) {
    FileTable files;
    std::string name = "kept";
    double scale = 5;
    // error_of turns each failure into its error number, so the text and number reads still run
    // after a failed open.
    const int open_error = error_of([&] { files.open_file(path, 1); });
    const int text_error = error_of([&] { files.input_string_from_file(1, name); });
    const int number_error = error_of([&] { files.input_number_from_file(1, scale); });
    std::ostringstream out;
    out << "open " << open_error << ", text " << text_error << " '" << name << "', number "
        << number_error << " " << scale;
    return out.str();
}

TEST(ItemFailures, FailedReadKeepsTextsAndZeroesNumbers) {
    testing_support::expect_from_unreadable_file(read_items_of_unreadable,
                                                 "open 75, text 75 'kept', number 75 0");
}

// After the text "a" data remains, so end_of_file is false. Once the number 1 has been read,
// end_of_file is true, which shows that the number read also consumed the "\r\n" after it.
TEST(ItemFailures, EndOfFileAfterTheLastItem) {
    testing_support::TempDir dir;
    FileTable files;
    files.open_file(dir.write("settings.set", "a,1\r\n").string(), 1);
    std::string name;
    int32_t value = 0;
    files.input_string_from_file(1, name);
    EXPECT_FALSE(files.end_of_file(1));
    files.input_number_from_file(1, value);
    EXPECT_TRUE(files.end_of_file(1));
}

}  // namespace
