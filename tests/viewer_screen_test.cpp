// Kibraw's static screen (count labels, the grid line of 0x1000, no file entry) and its
// latest-frame panel (raw read-outs, their masks, non-finite values, Dev under "ALL").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/viewer_fixture.h"

namespace {

using testing_support::ErrorReport;
using testing_support::packed_hex_line;
using testing_support::spaced_decimal_line;
using testing_support::ViewerFixture;

// A raw line for process(); the panel test expects it shown unchanged after "Raw " and as
// SHIFTED_UNSHIFTED after "Hex ", both lines being 30 characters long.
const std::string SHIFTED = "0930.pqAprqxpptppCppFFFqrstAB.";
const std::string SHIFTED_UNSHIFTED = "0930.01A021800400C00FFF1234AB.";

// One expectation for expect_texts: the text that must start at the text cell (row, column) and
// the colour reported for that run of cells.
struct TextAt {
    int row, column;
    std::string text;
    int colour;
};

class ViewerScreenTest : public ViewerFixture {
protected:
    // The setup is filled in before the static screen is drawn, so every test starts from the
    // screen these settings give; with device "1" selected the panel's Dev read-out shows 1.
    void SetUp() override {
        viewer().start_up();
        viewer::ViewerSetupFile& setup = viewer().setup;
        setup.device_select = "1";
        setup.dot_radius = 2;
        const char* names[6] = {"Supply", "Load", "Backup", "Current", "Inside", "Outside"};
        for (int n = 0; n < 6; ++n) setup.channels[n].channel_name = names[n];
        viewer().draw_viewer_static_screen();
    }

    // Each text is checked over its own length only, so cells beside it are not compared; the
    // trace names the text and cell, so a failure points at the entry.
    void expect_texts(const std::vector<TextAt>& texts) {
        for (const TextAt& t : texts) {
            SCOPED_TRACE(t.text + " at " + std::to_string(t.row) + "," +
                         std::to_string(t.column));
            const int length = static_cast<int>(t.text.size());
            EXPECT_EQ(text_at(t.row, t.column, length), t.text);
            EXPECT_EQ(colour_at(t.row, t.column, length), t.colour);
        }
    }
};

// The five labels sit four text rows apart, one per step of 0x400, with the left column's labels
// carrying a leading space.
TEST_F(ViewerScreenTest, CountLabelsNameTheirGridLines) {
    expect_texts({
        {18, 1, " 000", 15}, {14, 1, " 400", 15}, {10, 1, " 800", 15}, {6, 1, " C00", 15},
        {2, 1, " FFF", 15},  {18, 78, "000", 15}, {14, 78, "400", 15}, {10, 78, "800", 15},
        {6, 78, "C00", 15},  {2, 78, "FFF", 15},
    });
}

TEST_F(ViewerScreenTest, TopGridLineMarksTheCount1000Hex) {
    // The left labels' cells end at x 31 and cover the line there.
    for (int x = 32; x <= 613; ++x) ASSERT_EQ(pixel(x, 24), 7) << "x " << x;
    // Kibplot's line at y 25 is not drawn: the box fill shows above and below y 24.
    EXPECT_EQ(pixel(100, 25), 14);
    EXPECT_EQ(pixel(100, 23), 14);
    // The four lower grid lines lie every 64 pixels below y 24, at 88, 152, 216 and 280, and share
    // its attribute 7.
    for (int y : {280, 216, 152, 88}) EXPECT_EQ(pixel(100, y), 7) << "y " << y;
}

// The 31 blank cells run from column 12 to column 42, up to the switch mark's first column, and
// are all reported in colour 0.
TEST_F(ViewerScreenTest, NoFileEntryAfterTheSwitchError) {
    // Columns 43 and 44 hold the legend's switch mark (x 342); the text cells before it stay
    // blank where Kibplot prints its file entry.
    expect_texts({{26, 45, "Switch Error", 8}, {26, 12, std::string(31, ' '), 0}});
}

TEST_F(ViewerScreenTest, PanelShowsTheRawCountsAndTheLineBeforeAndAfterUnshifting) {
    process(SHIFTED);
    expect_texts({
        {28, 10, "Latest frame:", 15},  // the colour the static screen left
        {29, 10, "Raw " + SHIFTED, 7},
        {30, 10, "Hex " + SHIFTED_UNSHIFTED, 7},
        {23, 28, "2048 ", 2},
        {24, 28, "1024 ", 12},
        {25, 28, "3072 ", 7},
        {23, 61, "4095 ", 13},
        {24, 61, " 291 ", 1},
        {25, 61, "1195 ", 3},
        {23, 69, "Seq    26 ", 7},
        {24, 69, "Dev     1", 7},
        {25, 69, "Sw      2", 7},
        {26, 69, "Time 0930", 7},
    });
    // Drawing the panel leaves colour 4 current; the last test shows the next line's heading
    // taking it.
    EXPECT_EQ(runtime().surface.color(), 4);
}

// 12.5 and -2.5 round away from zero to 13 and -3, -123 fills the five cells as it stands, and 5E9
// is too wide, so it is printed with a leading % and runs past the field.
TEST_F(ViewerScreenTest, CountReadoutsRoundHalfAwayAndWidenWhenTooLong) {
    struct Case {
        const char* field;
        std::string shown;
    };
    // The widest last, so that no tail of it is left beside a shorter one.
    const Case cases[] = {
        {"12.5", "  13 "}, {"-2.5", "  -3 "}, {"-123", "-123 "}, {"5E9 ", "%5000000000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        process(spaced_decimal_line(
            "0930", {"0026", "0033", c.field, "1024", "3072", "4095", "0291", "1195"}));
        EXPECT_EQ(text_at(23, 28, static_cast<int>(c.shown.size())), c.shown);
    }
    // None of these values raises an error report.
    EXPECT_TRUE(backend.messages.empty());
}

// Each case puts a value too large for a single into one field; `step` is the step the single
// expected report names, and row, column and length locate that field's read-out.
TEST_F(ViewerScreenTest, InfiniteValueFailsItsReadoutAndLeavesTheField) {
    struct Case {
        int field;  // 0 seq, 1 dev_sw, 2.. channels
        int step;
        int row, column, length;
    };
    const Case cases[] = {
        {2, 227, 23, 28, 5}, {3, 228, 24, 28, 5}, {4, 229, 25, 28, 5}, {5, 230, 23, 61, 5},
        {6, 231, 24, 61, 5}, {7, 232, 25, 61, 5}, {0, 239, 23, 69, 10}, {1, 243, 25, 69, 9},
    };
    const std::string_view base[8] = {"0026", "0033", "2048", "1024",
                                      "3072", "4095", "0291", "1195"};
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        // The line of base fields is processed first, so `before` holds a good read-out to compare
        // against after the failure.
        process(spaced_decimal_line("0930", base));
        const std::string before = text_at(c.row, c.column, c.length);
        backend.messages.clear();

        std::string_view fields[8];
        for (int i = 0; i < 8; ++i) fields[i] = base[i];
        // 9E99 is past the single range, so the field reads as infinite.
        fields[c.field] = "9E99";
        process(spaced_decimal_line("1000", fields));
        const std::vector<ErrorReport> got = reports();
        // Exactly one report, error 5, at the case's step: a failed read-out is reported and the
        // pass goes on.
        const std::vector<ErrorReport> expected = {ErrorReport{5, c.step, {}}};
        ASSERT_EQ(got, expected);
        EXPECT_EQ(got[0].description, "Illegal function call");
        EXPECT_EQ(text_at(c.row, c.column, c.length), before);
        // The steps after the failed one still run.
        EXPECT_EQ(text_at(26, 69, 9), "Time 1000");
        // Dev never fails: an infinite word shows device 0.
        EXPECT_EQ(text_at(24, 69, 9), c.field == 1 ? "Dev     0" : "Dev     1");
    }
}

// Under "ALL" the selected device_id stays 0 while Dev and Sw come from the line's word: 0x123
// gives Dev 3, its low four bits, and Sw 0x12 = 18; a word of -1 gives Dev 15 and Sw -1.
TEST_F(ViewerScreenTest, DevShowsTheLinesOwnDeviceUnderAll) {
    struct Case {
        std::string line;
        const char* dev;
        const char* sw;
    };
    const int channels[6] = {1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {packed_hex_line("0930", 1, 0x025, channels), "Dev     5", "Sw      2"},
        {packed_hex_line("0930", 1, 0x123, channels), "Dev     3", "Sw     18"},
        {spaced_decimal_line("0930", {"0001", "  -1", "0001", "0002", "0003", "0004", "0005",
                                      "0006"}),
         "Dev    15", "Sw     -1"},
    };
    viewer().setup.device_select = "ALL";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        process(c.line);
        EXPECT_EQ(viewer().device_id, 0);
        EXPECT_EQ(text_at(24, 69, 9), c.dev);
        EXPECT_EQ(text_at(25, 69, 9), c.sw);
    }
}

// The second line is of another kind: Raw and Hex show its own text, Hex without unshifting, while
// the count, Seq, Dev and Sw read-outs keep SHIFTED's values and only Time takes the new 1000.
TEST_F(ViewerScreenTest, KindZeroLineShowsTheKeptFieldsAndItsOwnText) {
    process(SHIFTED);
    const std::string other = "1000xqqqqqqqqqqqqqqqqqqqqqqqq|";
    process(other);
    expect_texts({
        {29, 10, "Raw " + other, 7},
        {30, 10, "Hex " + other, 7},  // not unshifted
        {23, 28, "2048 ", 2},
        {25, 61, "1195 ", 3},
        {23, 69, "Seq    26 ", 7},
        {24, 69, "Dev     1", 7},
        {25, 69, "Sw      2", 7},
        {26, 69, "Time 1000", 7},
    });
}

// With one line the heading keeps the static screen's colour 15; with two, the second line's
// heading takes the colour 4 that the first line's panel left.
TEST_F(ViewerScreenTest, LatestFrameInTheAxisColourFirstThenTheLabelColour) {
    struct Case {
        int lines;
        int colour;
    };
    const Case cases[] = {{1, 15}, {2, 4}};
    // A setup file is written so that reload finds one, and no message is raised.
    write_file("Kibraw.set", testing_support::EXAMPLE_SETTINGS);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines");
        std::vector<std::string> lines(c.lines, SHIFTED);
        write_file("log.txt", join_lines(lines));
        viewer().reload();
        runtime().files.close_file(1);  // the end of the pass
        EXPECT_EQ(colour_at(28, 10, 13), c.colour);
        EXPECT_EQ(text_at(28, 10, 13), "Latest frame:");
    }
    EXPECT_TRUE(backend.messages.empty());
}

}  // namespace
