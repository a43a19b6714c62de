// Kibraw's reading of a FrameLog line: raw counts kept as singles, the fractional time position,
// the device and switch fields from the unrounded word, "ALL", and the lines that decode nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "support/viewer_fixture.h"

namespace {

using testing_support::ErrorReport;
using testing_support::packed_hex_line;
using testing_support::spaced_decimal_line;
using testing_support::ViewerFixture;

// Decoded fields are held as floats, so a decimal field beyond float range, such as "9E99", is
// expected as this infinity.
constexpr float INF = std::numeric_limits<float>::infinity();

// The same frame in the four kinds: 09:30, seq 26, device 1 with switch 2.
const std::string PACKED = "0930|01A021800400C00FFF1234AB|";
const std::string SHIFTED = "0930.pqAprqxpptppCppFFFqrstAB.";
const std::string SPACED_HEX = "0930z01A 021 800 400 C00 FFF 123 4AB z";
// The same values in decimal. 0033 is 0x21, the word holding device 1 and switch 2. 2048, 1024,
// 3072, 4095, 291 and 1195 are 0x800, 0x400, 0xC00, 0xFFF, 0x123 and 0x4AB.
const std::string SPACED_DECIMAL = "0930<0026 0033 2048 1024 3072 4095 0291 1195>";

class ViewerDecodeTest : public ViewerFixture {
protected:
    // Every test starts from a started viewer with device 1 selected, the device of the example
    // lines.
    void SetUp() override {
        viewer().start_up();
        viewer().setup.device_select = "1";
    }

    // decode, place and accept, without the panel and the plot, with the selection that the
    // settings hold now.
    bool decode(const std::string& line) {
        // select_devices runs first so that a device_select set by a test applies to this line.
        // frame_complete is cleared so that a line which decodes nothing cannot show the previous
        // line's 1.
        viewer().select_devices();
        viewer().frame.frame_complete = 0;
        viewer().frame_line = line;
        viewer().decode_raw_frame();
        viewer().place_raw_frame();
        return viewer().accept_frame();
    }
};

TEST_F(ViewerDecodeTest, ExampleLinesGiveTheSameRawFrameInEveryKind) {
    const float raw[6] = {2048, 1024, 3072, 4095, 291, 1195};
    struct Case {
        const std::string* line;
        float kind;
        size_t length;
    };
    const Case cases[] = {
        {&PACKED, 1, 30}, {&SHIFTED, 2, 30}, {&SPACED_HEX, 3, 38}, {&SPACED_DECIMAL, 4, 45}};
    for (const Case& c : cases) {
        // The lengths are checked first, because the column layout of each kind depends on them.
        ASSERT_EQ(c.line->size(), c.length) << *c.line;
        // Each line must be accepted both when its own device is selected and under "ALL".
        for (const char* select : {"1", "ALL"}) {
            SCOPED_TRACE(*c.line + " with " + select);
            viewer().setup.device_select = select;
            EXPECT_TRUE(decode(*c.line));
            const viewer::RawFrame& f = viewer().frame;
            EXPECT_EQ(f.frame_kind, c.kind);
            EXPECT_EQ(f.seq, 26);
            EXPECT_EQ(f.dev_sw, 33);
            for (int n = 0; n < 6; ++n) EXPECT_EQ(f.channel_raw[n], raw[n]) << "channel " << n;
            EXPECT_EQ(f.frame_complete, 1);
            EXPECT_EQ(f.time_digits_ok, 1);
            // 09:30 is 570 minutes, and at 0.4 per minute that gives 228.
            EXPECT_EQ(viewer().x_offset, 228);
            EXPECT_EQ(viewer().switch_code, 2);
            // "ALL" puts the wanted device, 0, in place of the line's own device.
            EXPECT_EQ(viewer().device_id, std::string(select) == "ALL" ? 0 : 1);
        }
    }
    // None of the eight decodes may report a message.
    EXPECT_TRUE(backend.messages.empty());
}

TEST_F(ViewerDecodeTest, ShiftedLineReadsLikeThePackedOneOnceUnshifted) {
    decode(SHIFTED);
    EXPECT_EQ(viewer().frame_line, "0930.01A021800400C00FFF1234AB.");
}

TEST_F(ViewerDecodeTest, UnshiftingTouchesColumns6To29AndCodesAbove111Only) {
    struct Case {
        const char* name;
        std::string line;
        std::string unshifted;
        size_t missing_columns;  // error 5 reports at step 323
        float seq;
        float channels[6];
        float complete;
    };
    const Case cases[] = {
        // Fields from column 30 on are read as they stand: a letter first reads 0.
        {"SpacedHex from column 30", "0930z01A 021 800 400 C00 FFF qrs tAB z",
         "0930z01A 021 800 400 C00 FFF qrs tAB z", 0, 26, {2048, 1024, 3072, 4095, 0, 0}, 1},
        {"SpacedDecimal from column 30", "0930<0026 0033 2048 1024 3072pqrst 0291 1195>",
         "0930<0026 0033 2048 1024 3072pqrst 0291 1195>", 0, 26,
         {2048, 1024, 3072, 0, 291, 1195}, 1},
        {"ShiftedHex column 29 and beyond", "0930.pqAprqxpptppCppFFFqrstAy.wxyz",
         "0930.01A021800400C00FFF1234A9.wxyz", 0, 26, {2048, 1024, 3072, 4095, 291, 0x4A9}, 1},
        // "o", code 111, stays.
        {"code 111 in a long line", "0930.pooprqxpptppCppFFFqrsoAB.",
         "0930.0oo021800400C00FFF123oAB.", 0, 0, {2048, 1024, 3072, 4095, 291, 0}, 1},
        {"code 111 in a short line", "0930.pqAprqxpptppCpo", "0930.01A021800400C0o", 9, 26,
         {2048, 1024, 192, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared per case so that reports() counts only this line's missing columns.
        // For example, the 20-character line lacks columns 21 to 29: nine reports.
        backend.messages.clear();
        decode(c.line);
        EXPECT_EQ(reports(), std::vector<ErrorReport>(c.missing_columns, ErrorReport{5, 323, {}}));
        EXPECT_EQ(viewer().frame_line, c.unshifted);
        const viewer::RawFrame& f = viewer().frame;
        EXPECT_EQ(f.seq, c.seq);
        for (int n = 0; n < 6; ++n) EXPECT_EQ(f.channel_raw[n], c.channels[n]) << "channel " << n;
        EXPECT_EQ(f.frame_complete, c.complete);
    }
}

// spaced_decimal_line builds a line from the time and eight fields. Decimal fields keep their
// fraction, sign and exponent as floats, without rounding.
TEST_F(ViewerDecodeTest, DecimalFieldsKeepFractionSignAndExponent) {
    struct Case {
        int field;  // 0 seq, 1 dev_sw, 2.. channels
        const char* text;
        float value;
    };
    const Case cases[] = {
        {2, "12.5", 12.5f}, {2, "13.5", 13.5f}, {3, "-001", -1},   {4, " 1E3", 1000},
        {5, "0100", 100},   {6, "5E9 ", 5e9f},  {7, "9E99", INF}, {0, "12.5", 12.5f},
        {0, "9E99", INF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " " + c.text);
        // A fresh set of fields per case, so only the field under test differs from plain counts.
        std::string_view fields[8] = {"0026", "0033", "0001", "0002",
                                      "0003", "0004", "0005", "0006"};
        fields[c.field] = c.text;
        decode(spaced_decimal_line("0930", fields));
        const viewer::RawFrame& f = viewer().frame;
        const float read[8] = {f.seq,           f.dev_sw,        f.channel_raw[0],
                               f.channel_raw[1], f.channel_raw[2], f.channel_raw[3],
                               f.channel_raw[4], f.channel_raw[5]};
        EXPECT_EQ(read[c.field], c.value);
        EXPECT_EQ(f.frame_complete, 1);
    }
}

// The device is the low four bits of the rounded word, and the switch is the unrounded word over
// 16, rounded down. "35" gives 3 and 2. "15.6" rounds to 16, giving device 0, and 15.6/16 gives
// switch 0. " 2.5" rounds to 2, the even neighbour. "-1" gives 15 and -1.
TEST_F(ViewerDecodeTest, DeviceFromTheRoundedWordSwitchFromTheUnroundedOne) {
    struct Case {
        const char* dev_sw;
        float device_id;
        float switch_code;
    };
    const Case cases[] = {
        {"  35", 3, 2}, {"15.6", 0, 0}, {" 2.5", 2, 0}, {"  -1", 15, -1}, {"9E99", 0, INF},
    };
    // A numeric selection, so device_id shows the line's own device rather than the 0 that "ALL"
    // puts in its place.
    viewer().setup.device_select = "0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dev_sw);
        decode(spaced_decimal_line("0930", {"0026", c.dev_sw, "0001", "0002", "0003", "0004",
                                            "0005", "0006"}));
        EXPECT_EQ(viewer().device_id, c.device_id);
        EXPECT_EQ(viewer().switch_code, c.switch_code);
    }
}

TEST_F(ViewerDecodeTest, SelectionPassesOneDeviceOrAll) {
    struct Case {
        const char* select;
        std::set<int> accepted;
    };
    std::set<int> every;
    for (int d = 0; d < 16; ++d) every.insert(d);
    // Only "ALL" in capitals passes every device. "all" and "" pass device 0 alone, and "17"
    // passes what "1" passes.
    const Case cases[] = {{"ALL", every}, {"all", {0}}, {"", {0}}, {"1", {1}}, {"17", {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("selection \"") + c.select + "\"");
        viewer().setup.device_select = c.select;
        std::set<int> accepted;
        for (int device = 0; device < 16; ++device)
            if (decode(packed_hex_line("0930", 26, 0x20 | device, {1, 2, 3, 4, 5, 6})))
                accepted.insert(device);
        EXPECT_EQ(accepted, c.accepted);
    }
}

// The time is minutes times 0.4, and the column is 35 plus that, rounded. "1200" gives 288 and
// column 323, and "2359" gives 575.6 and column 611. In "123x" the minutes read as 3, so 723
// minutes give 289.2.
TEST_F(ViewerDecodeTest, TimeKeepsItsFractionAndLandsOnKibplotsColumn) {
    struct Case {
        const char* time;
        float x_offset;
        int column;
    };
    const Case cases[] = {
        {"0001", 0.4f, 35}, {"0002", 0.8f, 36}, {"1200", 288, 323},
        {"2359", 575.6f, 611}, {"123x", 289.2f, 324},
    };
    // With radius 0 each channel lights a single pixel.
    viewer().setup.dot_radius = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The screen is cleared per case so that the only lit pixel on row 152 is this frame's.
        runtime().surface.clear_screen();
        // Every channel at 0x800: the dots share one pixel on row 152.
        process(packed_hex_line(c.time, 26, 1, {2048, 2048, 2048, 2048, 2048, 2048}));
        EXPECT_EQ(viewer().x_offset, c.x_offset);
        EXPECT_EQ(viewer().frame.time_digits_ok, 1);
        std::set<int> lit;
        for (int x = 0; x < screen::SCREEN_WIDTH; ++x)
            if (pixel(x, 152) != 0) lit.insert(x);
        EXPECT_EQ(lit, std::set<int>{c.column});
    }
}

TEST_F(ViewerDecodeTest, KindZeroLineKeepsTheFieldsAndIsNotPlotted) {
    decode(PACKED);
    // 'x' in column 5 marks no known kind, so frame_kind is 0. The previous frame's fields stay
    // and the line is not accepted.
    EXPECT_FALSE(decode("1000xFFFFFFFFFFFFFFFFFFFFFFFF|"));
    const viewer::RawFrame& f = viewer().frame;
    EXPECT_EQ(f.frame_kind, 0);
    EXPECT_EQ(f.seq, 26);
    EXPECT_EQ(f.dev_sw, 33);
    EXPECT_EQ(f.channel_raw[0], 2048);
    EXPECT_EQ(f.channel_raw[5], 1195);
    EXPECT_EQ(f.end_marker, "|");
    EXPECT_EQ(f.frame_complete, 0);
    // 10:00 is 600 minutes, so the new line's time still gives 240.
    EXPECT_EQ(viewer().x_offset, 240);  // the new line's time
    EXPECT_EQ(viewer().device_id, 1);   // from the kept word
    EXPECT_EQ(viewer().switch_code, 2);
    EXPECT_EQ(viewer().frame_line, "1000xFFFFFFFFFFFFFFFFFFFFFFFF|");

    // The next line of a kind replaces them.
    EXPECT_TRUE(decode(packed_hex_line("1000", 7, 0x11, {1, 2, 3, 4, 5, 6})));
    EXPECT_EQ(f.seq, 7);
    EXPECT_EQ(f.channel_raw[5], 6);
}

TEST_F(ViewerDecodeTest, ShortShiftedLineReportsEachMissingColumn) {
    decode(PACKED);
    // Channels 0 to 2 fall within the 20 characters, "Cpp" reading as 0xC00. Channels 3 to 5 lie
    // past the end and read 0, not PACKED's values.
    EXPECT_FALSE(decode("0930.pqAprqxpptppCpp"));  // 20 characters
    EXPECT_EQ(reports(), std::vector<ErrorReport>(9, ErrorReport{5, 323, {}}));
    const viewer::RawFrame& f = viewer().frame;
    EXPECT_EQ(f.channel_raw[0], 2048);
    EXPECT_EQ(f.channel_raw[1], 1024);
    EXPECT_EQ(f.channel_raw[2], 3072);
    for (int n = 3; n < 6; ++n) EXPECT_EQ(f.channel_raw[n], 0) << "channel " << n;
    EXPECT_EQ(f.frame_complete, 0);
}

TEST_F(ViewerDecodeTest, LineOfThreeCharactersIsAnEmptyPackedFrame) {
    decode(PACKED);
    // Three characters read as a packed frame whose fields are all 0. The time still counts as
    // whole digits, and no message is reported.
    EXPECT_FALSE(decode("123"));
    const viewer::RawFrame& f = viewer().frame;
    EXPECT_EQ(f.frame_kind, 1);
    EXPECT_EQ(f.time_digits_ok, 1);
    EXPECT_EQ(f.seq, 0);
    EXPECT_EQ(f.dev_sw, 0);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(f.channel_raw[n], 0) << "channel " << n;
    EXPECT_EQ(f.end_marker, "");
    EXPECT_EQ(f.frame_complete, 0);
    EXPECT_TRUE(backend.messages.empty());
}

}  // namespace
