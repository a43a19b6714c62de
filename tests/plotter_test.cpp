// Kibplot's routine on the headless screen layer: line decoding and calibration, the settings
// file, the static screen, the latest-frame panel, the chart plot and the main loop.
#include "plotter/plotter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen/input_file.h"
#include "support/bounded_child.h"
#include "support/program_fixture.h"

namespace {

using testing_support::ErrorReport;

// Name of the settings file that every reload opens; prepare and the settings tests write it
// before the plotter reads it.
constexpr const char* SETUP_NAME = "Kibplot.set";
// With Settings' default data_dir ".", the FrameLog the replay opens is the file that prepare
// writes under this name.
constexpr const char* LOG_NAME = "frames.txt";
// Typed as a one-character key, this code ends the pass that takes it; scan_code_key(ESC) gives a
// different key that carries the same number and does not end the program.
constexpr int ESC = 27;

// The same frame in the four kinds: 09:30, seq 26, device 1 with switch code 2, channels 2048,
// 1024, 3072, 4095, 291 and 1195.
const std::string PACKED_HEX = "0930|01A021800400C00FFF1234AB|";
// The digits of columns 6 to 29 are written as letters with codes above 111; ExampleLineTest
// checks that unshifting turns this line into PACKED_HEX with "." markers.
const std::string SHIFTED_HEX = "0930.pqAprqxpptppCppFFFqrstAB.";
// A blank stands before each three-digit field after the first, so channels 4 and 5 lie from
// column 30 on, outside the unshifted columns.
const std::string SPACED_HEX = "0930z01A 021 800 400 C00 FFF 123 4AB z";
// Four-digit decimal fields: 0026 and 0033 decode to the same seq 26 and dev_sw 33 as the
// hexadecimal 01A and 021.
const std::string SPACED_DECIMAL = "0930<0026 0033 2048 1024 3072 4095 0291 1195>";
// What each form decodes to with scale 1 and offset 0, which are the default Settings.
constexpr std::array<int, 6> EXAMPLE_VALUES = {2048, 1024, 3072, 4095, 291, 1195};
// At 24 pixels per hour and 0.4 per minute, 09:30 gives 9 × 24 + 30 × 0.4 = 228, counted from the
// box's first column 35.
constexpr int EXAMPLE_X = 35 + 228;  // 09:30

// A channel value whose dot lies off the top of the surface on every channel, so that a test
// sees only the dot it is about.
constexpr int PARKED = 9999;

// The 23 items of "Kibplot.set", one item or one channel per line.
struct Settings {
    // With data_file_name this forms the FrameLog path, so "." and LOG_NAME point the replay at
    // the file that prepare writes.
    std::string data_dir = ".";
    std::string data_file_name = LOG_NAME;
    // "1" matches the device of dot_line's default dev_sw 1, so that line's dots are plotted
    // unless a test changes this.
    std::string device_select = "1";
    // Radius 0 draws the centre pixel and a ring of radius 0 only, so the dot tests can check
    // single rows.
    std::string dot_radius = "0";
    // "I" selects the direct form of channel 3; CurrentModeTest shows that any other text, even
    // "i" or an empty one, selects the differential form.
    std::string current_mode = "I";
    std::array<std::string, 6> names = {"Supply", "Load", "Backup", "Current", "Inside", "Outside"};
    std::array<std::string, 6> scales = {"1", "1", "1", "1", "1", "1"};
    // Scale 1 and offset 0 keep each raw value as it is, so a voltage dot lies at y = 280 − value
    // / 16.
    std::array<std::string, 6> offsets = {"0", "0", "0", "0", "0", "0"};

    // Items in file order with CR LF: five one-item lines, then one "name,scale,offset" line per
    // channel, 11 lines holding 23 items.
    std::string text() const {
        std::string out = data_dir + "\r\n" + data_file_name + "\r\n" + device_select + "\r\n" +
                          dot_radius + "\r\n" + current_mode + "\r\n";
        for (int n = 0; n < 6; ++n) out += names[n] + "," + scales[n] + "," + offsets[n] + "\r\n";
        return out;
    }
};

// A field of four decimal characters, right-aligned.
std::string field4(int value) {
    // "%4d" pads to width 4 but never shortens, so values below −999 or above 9999 come out longer
    // and the check flags them; 16 bytes hold any int.
    char text[16];
    std::snprintf(text, sizeof text, "%4d", value);
    EXPECT_EQ(std::string(text).size(), 4u) << value << " does not fit a decimal field";
    return text;
}

// A complete SpacedDecimal line.
std::string decimal_line(const std::string& time, int seq, int dev_sw,
                         const std::array<int, 6>& channels) {
    // "%4d" pads with blanks, not zeros: seq 26 becomes "  26", which decodes to the same value as
    // the "0026" of SPACED_DECIMAL.
    std::string line = time + "<" + field4(seq) + " " + field4(dev_sw);
    for (int value : channels) line += " " + field4(value);
    return line + ">";
}

// A complete line of device 1 (switch code 0 unless `dev_sw` says otherwise) whose only dot on
// the surface is that of `channel`.
std::string dot_line(const std::string& time, int channel, int value, int dev_sw = 1) {
    // Every other channel gets PARKED: voltage channels land at 280 − 9999 / 16 ≈ −345, well above
    // the top row.
    std::array<int, 6> channels;
    channels.fill(PARKED);
    channels[channel] = value;
    // Seq 1 throughout; these tests look only at the plot and the selection.
    return decimal_line(time, 1, dev_sw, channels);
}

// A table's case prints as its name, in failure messages and in the list of tests.
template <typename Case>
    requires requires(const Case& c) { c.name; }
// googletest finds this through argument-dependent lookup, since the case structs live in this
// namespace; the requires clause keeps it away from parameters without a name member, such as
// KindZeroTest's const char*.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Gives one report per step from first_step to last_step inclusive, e.g. (62, 155, 165) gives 11
// reports, one per settings line.
std::vector<ErrorReport> reports_of(int error, int first_step, int last_step) {
    std::vector<ErrorReport> out;
    for (int step = first_step; step <= last_step; ++step) out.push_back({error, step, {}});
    return out;
}

// googletest builds a new fixture for each test, so each test starts with a fresh Plotter on the
// fixture's runtime and backend.
class PlotterTest : public testing_support::ProgramFixture {
protected:
    // Writes the settings and the FrameLog and runs the start-up.
    void prepare(const std::vector<std::string>& lines, const Settings& settings = {}) {
        write_file(SETUP_NAME, settings.text());
        write_file(LOG_NAME, join_lines(lines));
        // start_up sets reload_counter to 99 (see StartUpSetsTitleCounterAndPalette), so the first
        // run_pass after it is a reload that reads both files.
        plotter.start_up();
    }
    // ... and the first pass, which reloads.
    void run_first_pass(const std::vector<std::string>& lines, const Settings& settings = {}) {
        prepare(lines, settings);
        plotter.run_pass();
    }
    // Runs passes up to and including the next reload pass.
    void run_to_next_reload() {
        // The body runs before the test, so a call made right after a reload runs on to the next
        // one, 100 passes later, instead of returning at once; the counter is 0 only after a
        // reload pass.
        do plotter.run_pass();
        while (plotter.reload_counter != 0);
    }

    // Checks the decoded and calibrated values, not the raw fields of the line.
    void expect_channels(const std::array<int, 6>& expected) {
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(plotter.frame.channel_value[n], expected[n]) << "channel " << n;
    }

    // Declared after the base, so the runtime it is built on already exists.
    plotter::Plotter plotter{runtime};
};

// ---------------------------------------------------------------------------------------------
// Line decoding

struct ExampleLine {
    const char* name;
    std::string line;
    // 1 to 4 for PackedHex, ShiftedHex, SpacedHex and SpacedDecimal; KindZeroTest shows 0 for a
    // line whose marker names none of them.
    int kind;
    const char* end_marker;
    std::string hex_text;  // what the panel shows after "Hex "
};

// After unshifting, the ShiftedHex line reads as the PackedHex one but for its two markers.
std::string packed_with_markers(char marker) {
    // Index 4 is column 5, the kind marker, and index 29 is column 30, the end marker; only these
    // differ from the unshifted ShiftedHex line.
    std::string text = PACKED_HEX;
    text[4] = marker;
    text[29] = marker;
    return text;
}

class ExampleLineTest : public PlotterTest, public ::testing::WithParamInterface<ExampleLine> {};

TEST_P(ExampleLineTest, DecodesPlacesShowsAndPlots) {
    const ExampleLine& c = GetParam();
    // One line in the FrameLog, so the first pass decodes, shows and plots exactly this frame.
    run_first_pass({c.line});

    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(plotter.frame.frame_kind, c.kind);
    EXPECT_EQ(plotter.frame.end_marker, c.end_marker);
    EXPECT_EQ(plotter.frame.frame_complete, 1);
    EXPECT_EQ(plotter.frame.time_digits_ok, 1);
    EXPECT_EQ(plotter.frame.seq, 26);
    // 33 is 0x21: the low four bits give device 1 and the bits above them give switch code 2, as
    // the checks below confirm.
    EXPECT_EQ(plotter.frame.dev_sw, 33);
    expect_channels(EXAMPLE_VALUES);
    EXPECT_EQ(plotter.x_offset, 228);
    EXPECT_EQ(plotter.device_id, 1);
    EXPECT_EQ(plotter.switch_code, 2);
    EXPECT_EQ(plotter.wanted_device, 1);
    EXPECT_TRUE(plotter.accept_frame());
    EXPECT_EQ(plotter.frame_line, c.hex_text);

    // Row 29 from column 10 holds "Raw " and the line as read; row 30 holds "Hex " and the text
    // after unshifting.
    EXPECT_EQ(text_at(29, 10, 4 + int(c.line.size())), "Raw " + c.line);
    EXPECT_EQ(text_at(30, 10, 4 + int(c.hex_text.size())), "Hex " + c.hex_text);

    // Plotted: channels 0, 1, 4 and 5 at 280 - value / 16, and the switch mark of code 2.
    EXPECT_EQ(pixel(EXAMPLE_X, 152), 2);
    EXPECT_EQ(pixel(EXAMPLE_X, 216), 12);
    EXPECT_EQ(pixel(EXAMPLE_X, 262), 1);   // 261.8125
    EXPECT_EQ(pixel(EXAMPLE_X, 205), 3);   // 205.3125
    // The switch mark of code 2 lies at 280 + 4 × 2 = 288, in colour 8.
    EXPECT_EQ(pixel(EXAMPLE_X, 288), 8);
}

INSTANTIATE_TEST_SUITE_P(
    FourKinds, ExampleLineTest,
    ::testing::Values(ExampleLine{"PackedHex", PACKED_HEX, 1, "|", PACKED_HEX},
                      ExampleLine{"ShiftedHex", SHIFTED_HEX, 2, ".", packed_with_markers('.')},
                      ExampleLine{"SpacedHex", SPACED_HEX, 3, "z", SPACED_HEX},
                      ExampleLine{"SpacedDecimal", SPACED_DECIMAL, 4, ">", SPACED_DECIMAL}),
    [](const auto& info) { return std::string(info.param.name); });

class KindZeroTest : public PlotterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KindZeroTest, KeepsThePreviousFieldsAndIsNotUnshifted) {
    // Letters above code 111 in columns 6 to 29 would change if the line were unshifted.
    const std::string line = std::string("1200") + GetParam() + "pqr" + std::string(21, 'F') + "|";
    // PACKED_HEX comes first, so the fields this line keeps are its fields.
    run_first_pass({PACKED_HEX, line});

    EXPECT_EQ(plotter.frame.frame_kind, 0);
    EXPECT_EQ(plotter.frame.kind_marker, GetParam());
    EXPECT_EQ(plotter.frame.seq, 26);
    EXPECT_EQ(plotter.frame.dev_sw, 33);
    expect_channels(EXAMPLE_VALUES);
    EXPECT_EQ(plotter.frame.end_marker, "|");
    EXPECT_EQ(plotter.frame.frame_complete, 0);
    // 12:00 gives 12 × 24 = 288, although every other field is kept.
    EXPECT_EQ(plotter.x_offset, 288);  // from the new line's time
    EXPECT_EQ(plotter.device_id, 1);
    EXPECT_EQ(plotter.switch_code, 2);
    EXPECT_FALSE(plotter.accept_frame());
    // Channel 5's 1195 would land at 205.3125; the box colour 14 there shows that nothing was
    // plotted for this line.
    EXPECT_EQ(pixel(35 + 288, 205), 14);  // channel 5 of the kept fields is not drawn again

    EXPECT_EQ(plotter.frame_line, line);
    EXPECT_EQ(text_at(29, 10, 4 + int(line.size())), "Raw " + line);
    EXPECT_EQ(text_at(30, 10, 4 + int(line.size())), "Hex " + line);
    EXPECT_EQ(text_at(23, 69, 10), "Seq    26 ");
    EXPECT_EQ(text_at(26, 69, 9), "Time 1200");
    // Channel 0's kept 2048 reads 2048 / 256 = 8.00 volts.
    EXPECT_EQ(text_at(23, 28, 9), " 8.00 V  ");
}

INSTANTIATE_TEST_SUITE_P(Markers, KindZeroTest, ::testing::Values("Z", "x"));

struct ShortLine {
    const char* name;
    std::string line;
    int missing_columns;  // error 5 reports at step 452
    int kind;
    int seq, dev_sw;
    std::array<int, 6> channels;
    int x_offset;
};

class ShortLineTest : public PlotterTest, public ::testing::WithParamInterface<ShortLine> {};

TEST_P(ShortLineTest, ReportsEachMissingColumnAndIsNeverComplete) {
    const ShortLine& c = GetParam();
    // A line with other values first, so that fields reading 0 are seen to be read.
    run_first_pass({decimal_line("0100", 99, 17, {500, 500, 500, 500, 500, 500}), c.line});

    // One error 5 for each missing column; the fixture expects its description to be "Illegal
    // function call".
    std::vector<ErrorReport> expected(c.missing_columns, ErrorReport{5, 452, {}});
    EXPECT_EQ(reports(), expected);
    for (const ErrorReport& report : reports())
        EXPECT_EQ(report.description, "Illegal function call");
    EXPECT_EQ(plotter.frame.frame_kind, c.kind);
    EXPECT_EQ(plotter.frame.seq, c.seq);
    EXPECT_EQ(plotter.frame.dev_sw, c.dev_sw);
    expect_channels(c.channels);
    EXPECT_EQ(plotter.frame.end_marker, "");
    EXPECT_EQ(plotter.frame.frame_complete, 0);
    EXPECT_EQ(plotter.frame.time_digits_ok, 1);
    EXPECT_EQ(plotter.x_offset, c.x_offset);
    EXPECT_FALSE(plotter.accept_frame());
    // Unshifting a line with missing columns leaves its length as it was.
    EXPECT_EQ(plotter.frame_line.size(), c.line.size());
}

// Only the ShiftedHex and SpacedDecimal lines report here: the empty line decodes as kind 1 with
// everything 0, "1230" gives 12 × 24 + 30 × 0.4 = 300, and the SpacedHex line, which ends at
// column 29, gets no report though channels 4 and 5 read 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShortLineTest,
    ::testing::Values(
        ShortLine{"Empty", "", 0, 1, 0, 0, {0, 0, 0, 0, 0, 0}, 0},
        ShortLine{"TimeOnly", "1230", 0, 1, 0, 0, {0, 0, 0, 0, 0, 0}, 300},
        ShortLine{"ShiftedHexOf20", SHIFTED_HEX.substr(0, 20), 9, 2, 26, 33,
                  {2048, 1024, 3072, 0, 0, 0}, 228},
        ShortLine{"SpacedHexOf29", SPACED_HEX.substr(0, 29), 0, 3, 26, 33,
                  {2048, 1024, 3072, 4095, 0, 0}, 228},
        ShortLine{"SpacedDecimalOf20", SPACED_DECIMAL.substr(0, 20), 9, 4, 26, 33,
                  {2048, 0, 0, 0, 0, 0}, 228}),
    [](const auto& info) { return std::string(info.param.name); });

// Unshifting touches columns 6 to 29 only, and only codes above 111.
struct UnshiftCase {
    const char* name;
    std::string line;
    std::string hex_text;  // the line after unshifting, as the panel shows it after "Hex "
    int missing_columns;   // error 5 reports at step 452
    int seq;
    std::array<int, 6> channels;
    // frame_complete is 1 where the end marker stands in its column.
    int complete;
};

class UnshiftTest : public PlotterTest, public ::testing::WithParamInterface<UnshiftCase> {};

TEST_P(UnshiftTest, TouchesColumns6To29AndCodesAbove111Only) {
    const UnshiftCase& c = GetParam();
    run_first_pass({c.line});
    // Each missing column gives one error 5 at step 452.
    EXPECT_EQ(reports(), std::vector<ErrorReport>(c.missing_columns, ErrorReport{5, 452, {}}));
    EXPECT_EQ(plotter.frame_line, c.hex_text);
    EXPECT_EQ(text_at(30, 10, 4 + int(c.hex_text.size())), "Hex " + c.hex_text);
    EXPECT_EQ(plotter.frame.seq, c.seq);
    expect_channels(c.channels);
    EXPECT_EQ(plotter.frame.frame_complete, c.complete);
}

// In the last two cases "o" keeps its code, so the seq field "0oo" reads 0 and channel 5's "oAB"
// reads 0, while the short line's "C0o" reads 0xC0 = 192.
INSTANTIATE_TEST_SUITE_P(
    Columns, UnshiftTest,
    ::testing::Values(
        // Channels 4 and 5 of SpacedHex lie from column 30 on: letters there are read as they
        // stand, and a hexadecimal field that begins with one reads 0.
        UnshiftCase{"SpacedHexFromColumn30", "0930z01A 021 800 400 C00 FFF qrs tAB z",
                    "0930z01A 021 800 400 C00 FFF qrs tAB z", 0, 26,
                    {2048, 1024, 3072, 4095, 0, 0}, 1},
        // A letter in the blank at column 30 and channel 3 of SpacedDecimal (31 to 34) stay.
        UnshiftCase{"SpacedDecimalFromColumn30", "0930<0026 0033 2048 1024 3072pqrst 0291 1195>",
                    "0930<0026 0033 2048 1024 3072pqrst 0291 1195>", 0, 26,
                    {2048, 1024, 3072, 0, 291, 1195}, 1},
        // Column 29 is the last one unshifted; what follows the end marker stays.
        UnshiftCase{"ShiftedHexColumn29AndBeyond", "0930.pqAprqxpptppCppFFFqrstAy.wxyz",
                    "0930.01A021800400C00FFF1234A9.wxyz", 0, 26,
                    {2048, 1024, 3072, 4095, 291, 0x4A9}, 1},
        // "o" (code 111) stays, in a line with every column and in one that lacks some.
        UnshiftCase{"CodeOf111InALongLine", "0930.pooprqxpptppCppFFFqrsoAB.",
                    "0930.0oo021800400C00FFF123oAB.", 0, 0,
                    {2048, 1024, 3072, 4095, 291, 0}, 1},
        UnshiftCase{"CodeOf111InAShortLine", "0930.pqAprqxpptppCpo",
                    "0930.01A021800400C0o", 9, 26, {2048, 1024, 192, 0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, PackedHexIsNeverUnshifted) {
    // Fields written with the letters p to y read only what stands ahead of the first one.
    run_first_pass({"0930|1p2p21800400C00FFF1234AB|"});
    // "1p2" reads 1 and "p21" reads 0, since neither is unshifted.
    EXPECT_EQ(plotter.frame.seq, 1);
    EXPECT_EQ(plotter.frame.dev_sw, 0);
    EXPECT_EQ(plotter.frame.channel_value[0], 2048);
    EXPECT_EQ(plotter.frame_line, "0930|1p2p21800400C00FFF1234AB|");
}

TEST_F(PlotterTest, NoToAMissingColumnEndsTheProgramAtOnce) {
    // The answer the backend gives when the error message asks whether to go on.
    backend.answers = {false};
    prepare({SHIFTED_HEX.substr(0, 20), PACKED_HEX});
    // Exit code 0, and only one report though nine columns are missing: the no stops the program
    // at the first one.
    EXPECT_EQ(ends_with([&] { plotter.run_pass(); }), 0);
    EXPECT_EQ(reports(), (std::vector<ErrorReport>{{5, 452, {}}}));
}

struct TimeText {
    const char* name;
    const char* time;
    int digits_ok;
    // Empty where the column is not checked.
    std::optional<int> x_offset;
};

class TimeTextTest : public PlotterTest, public ::testing::WithParamInterface<TimeText> {};

TEST_P(TimeTextTest, GivesTheColumnAndTheDigitTest) {
    const TimeText& c = GetParam();
    const std::string line = c.time + PACKED_HEX.substr(4);
    run_first_pass({line});

    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(plotter.frame.frame_complete, 1);
    EXPECT_EQ(plotter.frame.time_digits_ok, c.digits_ok);
    if (c.x_offset) {
        EXPECT_EQ(plotter.x_offset, *c.x_offset);
    }
    // Every other condition for plotting holds for this line, so acceptance follows the digit test
    // alone.
    EXPECT_EQ(plotter.accept_frame(), c.digits_ok == 1);
    EXPECT_EQ(text_at(26, 69, 9), std::string("Time ") + c.time);
}

// 0001 gives 0.4 → 0, 0002 gives 0.8 → 1, 0004 gives 1.6 → 2, 2359 gives 552 + 23.6 → 576, and
// "123x" reads minute 3, giving 288 + 1.2 → 289, with its fourth column untested.
INSTANTIATE_TEST_SUITE_P(
    Times, TimeTextTest,
    ::testing::Values(TimeText{"OneMinute", "0001", 1, 0}, TimeText{"TwoMinutes", "0002", 1, 1},
                      TimeText{"FourMinutes", "0004", 1, 2},
                      TimeText{"LastMinute", "2359", 1, 576},
                      TimeText{"Midnight", "2400", 1, 576},
                      TimeText{"ColonInColumn3", "12:5", 0, std::nullopt},
                      TimeText{"Column4NotTested", "123x", 1, 289},
                      TimeText{"BlankInColumn2", "1 30", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeviceSelection {
    const char* name;
    const char* device_select;
    int line_dev_sw;
    int wanted_device;
    bool accepted;
};

class DeviceSelectionTest : public PlotterTest,
                            public ::testing::WithParamInterface<DeviceSelection> {};

TEST_P(DeviceSelectionTest, NamesTheWantedDevice) {
    const DeviceSelection& c = GetParam();
    Settings settings;
    settings.device_select = c.device_select;
    // dot_line at 11:50 for channel 1 at 1600 puts the dot at (319, 280 − 100) = (319, 180).
    run_first_pass({dot_line("1150", 1, 1600, c.line_dev_sw)}, settings);

    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(plotter.frame.frame_complete, 1);
    EXPECT_EQ(plotter.wanted_device, c.wanted_device);
    EXPECT_EQ(plotter.accept_frame(), c.accepted);
    // The dot's colour 12 is there only when the frame was accepted.
    EXPECT_EQ(pixel(319, 180) == 12, c.accepted);
    // Decoded and shown whether plotted or not.
    EXPECT_EQ(text_at(24, 69, 9), "Dev  " + field4(c.line_dev_sw & 15));
}

INSTANTIATE_TEST_SUITE_P(
    Selections, DeviceSelectionTest,
    ::testing::Values(DeviceSelection{"One", "1", 1, 1, true},
                      DeviceSelection{"Seventeen", "17", 1, 1, true},
                      DeviceSelection{"MinusOne", "-1", 15, 15, true},
                      DeviceSelection{"TwoAndAHalf", "2.5", 2, 2, true},
                      DeviceSelection{"ThreeAndAHalf", "3.5", 4, 4, true},
                      DeviceSelection{"Hexadecimal", "&HF", 15, 15, true},
                      DeviceSelection{"All", "ALL", 0, 0, true},
                      DeviceSelection{"Word", "abc", 1, 0, false},
                      DeviceSelection{"Empty", "", 1, 0, false},
                      DeviceSelection{"OtherDevice", "1", 2, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, OverflowingSelectionIsReportedForEveryLineAndSelectsDeviceZero) {
    // Two device-0 lines: the default selection "1" plots neither, so (319, 180) keeps the box
    // colour 14.
    run_first_pass({dot_line("1150", 1, 1600, 0), dot_line("1200", 1, 1600, 0)});
    ASSERT_EQ(plotter.wanted_device, 1);
    ASSERT_EQ(pixel(319, 180), 14);

    Settings settings;
    settings.device_select = "&H10000000000000000";  // 17 significant hexadecimal digits
    write_file(SETUP_NAME, settings.text());
    run_to_next_reload();
    // Error 6 at step 390 once for each of the two lines, not once for the reload.
    EXPECT_EQ(reports(), (std::vector<ErrorReport>{{6, 390, {}}, {6, 390, {}}}));
    // After the overflow device 0 is selected, so both lines are now plotted.
    EXPECT_EQ(plotter.wanted_device, 0);
    EXPECT_EQ(pixel(319, 180), 12);
    EXPECT_EQ(pixel(323, 180), 12);

    run_to_next_reload();
    // The same two reports again, making four messages in all.
    EXPECT_EQ(backend.messages.size(), 4u);  // again at every replay
}

// A selection of a million characters says what its short form says, with the same messages
// at the same steps and the same frames plotted.
TEST_F(PlotterTest, LongSelectionActsAsItsShortForm) {
    const std::string million_zeros(1'000'000, '0');
    const struct {
        const char* name;
        std::string short_form;
        std::string long_form;
        int wanted_device;
        std::vector<ErrorReport> reports;
    } cases[] = {
        {"leading zeros", "1", million_zeros + "1", 1, {}},
        {"blanks inside", "1x", "1" + std::string(1'000'000, ' ') + "x", 1, {}},
        {"hexadecimal zeros", "&HF", "&H" + million_zeros + "F", 15, {}},
        // Overflowing: reported at every line, and device 0 is selected.
        {"overflowing hexadecimal", "&H10000000000000000", "&H1" + million_zeros, 0,
         {{6, 390, {}}, {6, 390, {}}, {6, 390, {}}}},
    };
    // dev_sw 0, 1 and 15 give devices 0, 1 and 15, at 11:50, 12:00 and 12:10.
    const std::vector<std::string> lines = {dot_line("1150", 1, 1600, 0),
                                            dot_line("1200", 1, 1600, 1),
                                            dot_line("1210", 1, 1600, 15)};
    const int xs[] = {319, 323, 327};  // 11:50, 12:00 and 12:10 (device 0, 1 and 15)
    // No pass yet: the first run_to_next_reload below runs pass 1, which already reloads.
    prepare(lines);
    for (const auto& c : cases) {
        for (const std::string* form : {&c.short_form, &c.long_form}) {
            SCOPED_TRACE(std::string(c.name) + (form == &c.short_form ? ", short" : ", long"));
            Settings settings;
            settings.device_select = *form;
            write_file(SETUP_NAME, settings.text());
            // Cleared so that reports() holds only this reload's messages.
            backend.messages.clear();
            run_to_next_reload();
            // The text is kept as it was read, all million characters.
            EXPECT_EQ(plotter.setup.device_select, *form);
            EXPECT_EQ(reports(), c.reports);
            EXPECT_EQ(plotter.wanted_device, c.wanted_device);
            const int devices[] = {0, 1, 15};
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(pixel(xs[i], 180) == 12, devices[i] == c.wanted_device) << "line " << i;
        }
    }
}

// Kibplot with "/dev" and "zero" as its FrameLog: an empty replay at once, no message.
TEST_F(PlotterTest, DeviceAsFrameLogGivesAnEmptyReplay) {
    run_first_pass({dot_line("1150", 1, 1600, 1)});
    ASSERT_EQ(pixel(319, 180), 12);
    Settings settings;
    settings.data_dir = "/dev";
    settings.data_file_name = "zero";
    write_file(SETUP_NAME, settings.text());
    // The checks run in a child with bounds on time and memory, and come back folded into one
    // string; nothing comes back if the child did not end within them.
    const std::optional<std::string> result = testing_support::in_bounded_child([&] {
        run_to_next_reload();
        return std::to_string(backend.messages.size()) + " messages, dot " +
               std::to_string(pixel(319, 180)) + ", line " + plotter.frame_line;
    });
    ASSERT_TRUE(result.has_value()) << "did not end in time or within its memory";
    // The box is repainted and nothing is plotted; the last line read stays.
    EXPECT_EQ(*result, "0 messages, dot 14, line " + dot_line("1150", 1, 1600, 1));
}

// ---------------------------------------------------------------------------------------------
// Calibration

struct Calibration {
    int32_t raw, offset;
    double scale;
    int32_t value;
};

// The value is (raw + offset) × scale, rounded half to even and wrapped to 32 bits.
TEST(CalibrateChannel, RoundsTiesToEvenAndWraps) {
    const Calibration cases[] = {
        {2048, 0, 1, 2048},
        {1024, 1, 0.5, 512},   // 512.5
        {1026, 1, 0.5, 514},   // 513.5
        {101, -200, 0.5, -50},  // -49.5
        {1, 2147483647, 1, INT32_MIN},
        {4095, 0, 1048576.0, -1048576},  // low 32 bits of 4095 x 2^20
        {4095, 0, 1e300, 0},
        {0, 8, 0.25, 2},
    };
    // E.g. 1024 + 1 = 1025, × 0.5 = 512.5 → 512, and 1026 + 1 = 1027, × 0.5 = 513.5 → 514: both
    // ties go to the even neighbour.
    for (const Calibration& c : cases)
        EXPECT_EQ(plotter::calibrate_channel(c.raw, c.offset, c.scale), c.value)
            << c.raw << " + " << c.offset << " times " << c.scale;
}

// Channel 0's value is calibrated again by channel 0's offset and scale, and channel 3 calibrated
// is taken from it: 1024 × 0.5 − 1000 × 0.25 = 512 − 250 = 262, and 512 − (0 + 8) × 0.25 = 510.
TEST(DifferentialCurrent, CalibratesChannelZerosValueAgain) {
    EXPECT_EQ(plotter::differential_current(1024, 0, 0.5, 1000, 0, 0.25), 262);
    EXPECT_EQ(plotter::differential_current(1029, 10, 0.5, 1000, 0, 0.25), 270);  // 269.5
    EXPECT_EQ(plotter::differential_current(1024, 0, 0.5, 0, 8, 0.25), 510);
}

struct CurrentMode {
    const char* name;
    const char* current_mode;
    const char* offset0;
    bool short_line;  // channels 3 to 5 missing
    int value0, value3;
};

class CurrentModeTest : public PlotterTest, public ::testing::WithParamInterface<CurrentMode> {};

TEST_P(CurrentModeTest, FormsChannelThree) {
    const CurrentMode& c = GetParam();
    Settings settings;
    settings.current_mode = c.current_mode;
    settings.scales[0] = "0.5";
    settings.offsets[0] = c.offset0;
    settings.scales[3] = "0.25";
    settings.offsets[3] = c.short_line ? "8" : "0";
    // PACKED_HEX's first 20 columns end after channel 2, so channel 3 reads 0, and offset 8 at
    // scale 0.25 gives 2.
    const std::string line = c.short_line ? PACKED_HEX.substr(0, 20)
                                          : decimal_line("0930", 1, 1, {2048, 0, 0, 1000, 0, 0});
    run_first_pass({line}, settings);

    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(plotter.frame.channel_value[0], c.value0);
    EXPECT_EQ(plotter.frame.channel_value[3], c.value3);
}

// Direct gives 1000 × 0.25 = 250; differential takes channel 0's 2048 × 0.5 = 1024, then 1024 ×
// 0.5 − 250 = 262, and with offset 10, (1029 + 10) × 0.5 − 250 = 269.5 → 270.
INSTANTIATE_TEST_SUITE_P(
    Modes, CurrentModeTest,
    ::testing::Values(CurrentMode{"Direct", "I", "0", false, 1024, 250},
                      CurrentMode{"EmptyIsDifferential", "", "0", false, 1024, 262},
                      CurrentMode{"LowerCaseIsDifferential", "i", "0", false, 1024, 262},
                      CurrentMode{"QuotedBlankIsDifferential", "\"I \"", "0", false, 1024, 262},
                      CurrentMode{"OffsetActsTwice", "", "10", false, 1029, 270},
                      CurrentMode{"MissingFieldDirect", "I", "0", true, 1024, 2},
                      CurrentMode{"MissingFieldDifferential", "", "0", true, 1024, 510}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, BeforeAnySettingsEveryChannelIsZero) {
    // Set directly and decoded without start_up: no settings are read, so every channel comes out
    // 0 while seq still decodes.
    plotter.frame_line = SPACED_DECIMAL;
    plotter.decode_frame();
    EXPECT_EQ(plotter.frame.seq, 26);
    expect_channels({0, 0, 0, 0, 0, 0});
}

TEST_F(PlotterTest, OffsetSumWrapsAround) {
    Settings settings;
    settings.offsets[0] = "2147483647";
    run_first_pass({decimal_line("0930", 1, 1, {1, 0, 0, 0, 0, 0})}, settings);
    // 1 + 2147483647 wraps to INT32_MIN before the scale of 1 is applied.
    EXPECT_EQ(plotter.frame.channel_value[0], INT32_MIN);
}

// ---------------------------------------------------------------------------------------------
// Settings file

// The example set-up, with a channel 5 whose values differ from what later files give.
const std::vector<std::string> EXAMPLE_SETUP = {
    "C:\\Logs", "frames.txt", "3", "2", "I", "Supply,1,0", "Load,1,0", "Backup,1,0",
    "Current,1,0", "Inside,1.25,-12", "Old,3,7"};

// The first `count` lines of the example, then `tail`.
std::string setup_lines(size_t count, const std::string& tail = "") {
    std::string text;
    // Each line ends in CR LF, as in Settings::text.
    for (size_t i = 0; i < count; ++i) text += EXAMPLE_SETUP[i] + "\r\n";
    return text + tail;
}

// The whole example with one line replaced.
std::string setup_with(size_t index, const std::string& line) {
    std::string text;
    // Replaces the line at `index` (0 is data_dir, 3 the dot radius, 5 to 10 the channels) and
    // keeps every other line.
    for (size_t i = 0; i < EXAMPLE_SETUP.size(); ++i)
        text += (i == index ? line : EXAMPLE_SETUP[i]) + "\r\n";
    return text;
}

TEST_F(PlotterTest, ReadsTheExampleSetup) {
    write_file(SETUP_NAME, setup_lines(EXAMPLE_SETUP.size()));
    // Only the settings step, with no start-up and no pass.
    plotter.read_setup_file();

    EXPECT_TRUE(backend.messages.empty());
    const plotter::SetupFile& s = plotter.setup;
    EXPECT_EQ(s.data_dir, "C:\\Logs");
    EXPECT_EQ(s.data_file_name, "frames.txt");
    EXPECT_EQ(s.device_select, "3");
    EXPECT_EQ(s.dot_radius, 2);
    EXPECT_EQ(s.current_mode, "I");
    EXPECT_EQ(s.channels[0].channel_name, "Supply");
    EXPECT_EQ(s.channels[4].channel_name, "Inside");
    EXPECT_EQ(s.channels[4].channel_scale, 1.25);
    EXPECT_EQ(s.channels[4].channel_offset, -12);
    EXPECT_EQ(s.channels[5].channel_scale, 3);
    // File number 1 is closed again once the settings are read.
    EXPECT_FALSE(runtime.files.is_open(1));
}

struct SetupChange {
    const char* name;
    std::optional<std::string> file;  // nothing: the file is gone
    std::vector<ErrorReport> reports;
    const char* data_dir;
    int dot_radius;
    const char* name5;
    double scale5;
    int offset5;
};

class SetupChangeTest : public PlotterTest, public ::testing::WithParamInterface<SetupChange> {};

TEST_P(SetupChangeTest, ReportsEachFailingStepAndKeepsOrClearsItsItems) {
    const SetupChange& c = GetParam();
    write_file(SETUP_NAME, setup_lines(EXAMPLE_SETUP.size()));
    // The example is read first, so the values that a failing step keeps or clears can be seen.
    plotter.read_setup_file();
    ASSERT_TRUE(backend.messages.empty());

    if (c.file)
        write_file(SETUP_NAME, *c.file);
    else
        remove_file(SETUP_NAME);
    plotter.read_setup_file();

    EXPECT_EQ(reports(), c.reports);
    const plotter::SetupFile& s = plotter.setup;
    EXPECT_EQ(s.data_dir, c.data_dir);
    EXPECT_EQ(s.dot_radius, c.dot_radius);
    EXPECT_EQ(s.channels[5].channel_name, c.name5);
    EXPECT_EQ(s.channels[5].channel_scale, c.scale5);
    EXPECT_EQ(s.channels[5].channel_offset, c.offset5);
    // Items of the earlier channels keep their values whenever their own step failed.
    EXPECT_EQ(s.channels[4].channel_scale, 1.25);
    EXPECT_EQ(s.channels[4].channel_offset, -12);
    EXPECT_FALSE(runtime.files.is_open(1));
}

// Error 53 at the open, step 154, then error 52 at each of steps 155 to 165, one per line of the
// file.
std::vector<ErrorReport> missing_file_reports() {
    std::vector<ErrorReport> out = {{53, 154, {}}};
    for (const ErrorReport& r : reports_of(52, 155, 165)) out.push_back(r);
    return out;
}

// An empty file, or a byte 26 first, fails every line with 62: text items become "" and the radius
// 0, while channel 5 keeps scale 3 and offset 7; ten lines fail only the eleventh step, 165, and
// "Outside,1" gives name and scale and resets the offset to 0.
INSTANTIATE_TEST_SUITE_P(
    Files, SetupChangeTest,
    ::testing::Values(
        SetupChange{"Missing", std::nullopt, missing_file_reports(), "C:\\Logs", 0, "Old", 3, 7},
        SetupChange{"Empty", "", reports_of(62, 155, 165), "", 0, "", 3, 7},
        SetupChange{"EndOfDataFirst", "\x1A" + setup_lines(11), reports_of(62, 155, 165), "", 0,
                    "", 3, 7},
        SetupChange{"TwentyItems", setup_lines(10), reports_of(62, 165, 165), "C:\\Logs", 2, "",
                    3, 7},
        SetupChange{"TwentyTwoItems", setup_lines(10, "Outside,1\r\n"), reports_of(62, 165, 165),
                    "C:\\Logs", 2, "Outside", 1, 0},
        SetupChange{"OverflowingRadius",
                    setup_with(3, "2147483648"),
                    reports_of(6, 158, 158), "C:\\Logs", 0, "Old", 3, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, MissingSetupOnTheFirstReloadLeavesThePathABackslashAlone) {
    // No settings file is written before this start-up.
    plotter.start_up();
    // No exit code: the program goes on after the messages.
    EXPECT_EQ(ends_with([&] { plotter.run_pass(); }), std::nullopt);

    std::vector<ErrorReport> got = reports();
    // Twelve reports from the settings steps, then one from the FrameLog open.
    ASSERT_EQ(got.size(), 13u);
    std::vector<ErrorReport> setup_reports(got.begin(), got.begin() + 12);
    EXPECT_EQ(setup_reports, missing_file_reports());
    EXPECT_EQ(got[0].description, "File not found");
    EXPECT_EQ(got[1].description, "Bad file name or number");
    // The path "\" names a folder: the open of the FrameLog is refused, and that ends the
    // replay.
    EXPECT_EQ(got[12].step, 260);
    EXPECT_EQ(got[12].error, 70) << got[12];
    // The failed settings read leaves data_dir empty, so the FrameLog path comes out as "\" alone.
    EXPECT_EQ(plotter.setup.data_dir, "");
    EXPECT_EQ(plotter.setup.dot_radius, 0);
}

// ---------------------------------------------------------------------------------------------
// Static screen

struct PixelFact {
    int x, y;
    int colour;
    bool is;  // false: the pixel is anything but `colour`
};

TEST_F(PlotterTest, ChartBoxOutlineGridAndTicks) {
    // An empty FrameLog, so only the static screen is drawn.
    run_first_pass({});
    ASSERT_TRUE(backend.messages.empty());

    std::vector<PixelFact> facts = {
        // The filled box, edges included, and nothing beyond it.
        {34, 6, 14, true}, {612, 6, 14, true}, {34, 299, 14, true}, {612, 299, 14, true},
        {320, 150, 14, true}, {320, 24, 14, true}, {320, 26, 14, true},
        {32, 150, 0, true}, {614, 150, 0, true}, {320, 4, 0, true}, {320, 301, 0, true},
        // The outline.
        {33, 5, 8, true}, {613, 5, 8, true}, {33, 300, 8, true}, {613, 300, 8, true},
        {33, 150, 8, true}, {613, 150, 8, true}, {320, 5, 8, true}, {320, 300, 8, true},
    };
    // The five grid rows in colour 7, drawn over the outline at both edges of the box.
    for (int y : {280, 216, 152, 88, 25}) {
        // Over the outline at both edges; left of the box the labels cover x 30 and 31.
        for (int x : {32, 33, 320, 613}) facts.push_back({x, y, 7, true});
        facts.push_back({31, y, 7, false});
        facts.push_back({30, y, 7, false});
        facts.push_back({614, y, 7, false});
    }
    // Ticks every 24 pixels from x 35, one per hour from 0 to 24, three pixels tall in colour 8
    // below the box.
    for (int hour = 0; hour <= 24; ++hour) {
        const int x = 35 + 24 * hour;
        for (int y : {301, 302, 303}) facts.push_back({x, y, 8, true});
        facts.push_back({x, 304, 8, false});  // under the hour row
        facts.push_back({x + 1, 302, 8, false});
    }
    for (const PixelFact& f : facts) {
        if (f.is) {
            EXPECT_EQ(pixel(f.x, f.y), f.colour) << "(" << f.x << "," << f.y << ")";
        } else {
            EXPECT_NE(pixel(f.x, f.y), f.colour) << "(" << f.x << "," << f.y << ")";
        }
    }
}

struct TextFact {
    int row, column;
    std::string text;
    int colour;
};

TEST_F(PlotterTest, LegendHourRowAndAxisLabels) {
    Settings settings;
    run_first_pass({}, settings);

    // The label "\xF8" "C" is two literals because a hex escape takes every hex digit that follows
    // it: written as one literal, the C would join the escape.
    const TextFact facts[] = {
        {22, 10, "Legend:", 4},
        {23, 12, "Ch 0 Supply", 2},
        {24, 12, "Ch 1 Load", 12},
        {25, 12, "Ch 2 Backup", 7},
        {23, 45, "Ch 3 Current", 13},
        {24, 45, "Ch 4 Inside", 1},
        {25, 45, "Ch 5 Outside", 3},
        {26, 45, "Switch Error", 8},
        {26, 12, "File: frames.txt", 8},
        {30, 70, "Esc to quit", 6},
        {20, 4, "00    02    04    06    08    10    12    14    16    18    20    22     hrs",
         15},
        {18, 1, "0  0", 15},
        {14, 1, "   4", 15},
        {10, 1, "   8", 15},
        {6, 1, "4 12", 15},
        {2, 1, "  16", 15},
        {1, 1, "A V", 15},
        {3, 1, "5", 15},
        {15, 1, "1", 15},
        {12, 1, "2", 15},
        {9, 1, "3", 15},
        {18, 78, "5", 15},
        {14, 78, "15", 15},
        {10, 78, "25", 15},
        {6, 78, "35", 15},
        {3, 78, "\xF8" "C", 15},
    };
    for (const TextFact& f : facts) {
        EXPECT_EQ(text_at(f.row, f.column, int(f.text.size())), f.text)
            << "row " << f.row << ", column " << f.column;
        EXPECT_EQ(colour_at(f.row, f.column, int(f.text.size())), f.colour)
            << "row " << f.row << ", column " << f.column;
    }
    // The stored cell holds code 0xF8 itself, not a translated character.
    EXPECT_EQ(testing_support::read_cell(runtime.surface, 3, 78).code, 0xF8);
}

// ---------------------------------------------------------------------------------------------
// Latest-frame panel

struct Readout {
    const char* name;
    int channel;
    int value;  // given as the channel's offset, with a raw 0 and scale 1
    std::string text;
};

class ReadoutTest : public PlotterTest, public ::testing::WithParamInterface<Readout> {};

TEST_P(ReadoutTest, ShowsTheValueByItsMask) {
    const Readout& c = GetParam();
    Settings settings;
    settings.offsets[c.channel] = std::to_string(c.value);
    // Every raw value is 0, so the value shown comes from the offset alone.
    run_first_pass({decimal_line("0930", 1, 1, {0, 0, 0, 0, 0, 0})}, settings);

    ASSERT_EQ(plotter.frame.channel_value[c.channel], c.value);
    // Read-outs stand in rows 23 to 25, at column 28 for channels 0 to 2 and at column 61 for
    // channels 3 to 5.
    const int row = 23 + c.channel % 3, column = c.channel < 3 ? 28 : 61;
    const int colours[6] = {2, 12, 7, 13, 1, 3};
    // Column 69 then takes the first letter of Seq, Dev or Sw over a right-hand read-out.
    const std::string shown = c.channel < 3 ? c.text : c.text.substr(0, 69 - column);
    EXPECT_EQ(text_at(row, column, int(shown.size())), shown);
    EXPECT_EQ(colour_at(row, column, int(shown.size())), colours[c.channel]);
}

// Voltages are shown as value / 256: 32 gives 0.125 → 0.13, −1 gives −0.0039 → −0.00, and 4400
// gives 17.1875 → 17.19; 25600 gives 100.00, which is too wide for the mask and so comes with a
// leading "%", as does INT32_MIN / 256 = −8388608.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadoutTest,
    ::testing::Values(Readout{"Zero", 0, 0, " 0.00 V  "}, Readout{"OneVolt", 0, 256, " 1.00 V  "},
                      Readout{"HalfAwayFromZero", 0, 32, " 0.13 V  "},
                      Readout{"NegativeHalf", 0, -32, "-0.13 V  "},
                      Readout{"NegativeZero", 0, -1, "-0.00 V  "},
                      Readout{"Volts", 0, 4400, "17.19 V  "},
                      Readout{"Widened", 0, 25600, "%100.00 V  "},
                      Readout{"WidenedBeyond32Bits", 0, INT32_MIN, "%-8388608.00 V  "},
                      Readout{"Amperes", 3, 256, " 1.00 A  "},
                      Readout{"Degrees", 4, 4096, "55.00 C  "},
                      Readout{"HundredthOfADegree", 5, 1, " 0.01 C  "}),
    [](const auto& info) { return std::string(info.param.name); });

struct Counters {
    const char* name;
    int seq, dev_sw;
    const char* seq_text;
    const char* dev_text;
    const char* sw_text;
};

class CountersTest : public PlotterTest, public ::testing::WithParamInterface<Counters> {};

TEST_P(CountersTest, ShowTheLinesOwnFields) {
    const Counters& c = GetParam();
    // A line with switch code 0 first: the Sw read-out belongs to the line shown.
    run_first_pass({decimal_line("0800", 0, 0, {0, 0, 0, 0, 0, 0}),
                    decimal_line("0930", c.seq, c.dev_sw, {0, 0, 0, 0, 0, 0})});

    EXPECT_EQ(text_at(23, 69, 10), c.seq_text);
    EXPECT_EQ(text_at(24, 69, 9), c.dev_text);
    EXPECT_EQ(text_at(25, 69, 9), c.sw_text);
    EXPECT_EQ(text_at(26, 69, 9), "Time 0930");
    for (int row = 23; row <= 26; ++row) EXPECT_EQ(colour_at(row, 69, 9), 7) << "row " << row;
}

// 33 = 0x21 gives Dev 1 and Sw 2, 291 = 0x123 gives Dev 3 and Sw 0x12 = 18, −1 gives Dev 15 and Sw
// −1, and 16 gives Dev 0 and Sw 1.
INSTANTIATE_TEST_SUITE_P(
    Fields, CountersTest,
    ::testing::Values(Counters{"Seq255", 255, 33, "Seq   255 ", "Dev     1", "Sw      2"},
                      Counters{"Hex123", 1, 291, "Seq     1 ", "Dev     3", "Sw     18"},
                      Counters{"MinusOne", 1, -1, "Seq     1 ", "Dev    15", "Sw     -1"},
                      Counters{"SwitchOne", 1, 16, "Seq     1 ", "Dev     0", "Sw      1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, LatestFrameIsInColour15ForTheFirstLineOfAReplayThen4) {
    run_first_pass({PACKED_HEX});
    EXPECT_EQ(text_at(28, 10, 13), "Latest frame:");
    EXPECT_EQ(colour_at(28, 10, 13), 15);

    // The next replay has two lines, so the second of them is shown in colour 4.
    append_file(LOG_NAME, PACKED_HEX + "\r\n");
    run_to_next_reload();
    EXPECT_EQ(colour_at(28, 10, 13), 4);

    // Back to a single line, so it is again the first line of its replay and is shown in colour
    // 15.
    write_file(LOG_NAME, PACKED_HEX + "\r\n");
    run_to_next_reload();
    EXPECT_EQ(colour_at(28, 10, 13), 15);
}

TEST_F(PlotterTest, LineOf70CharactersScrollsTheViewTwice) {
    const std::string tail = "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ";
    const std::string raw = SHIFTED_HEX + tail;
    const std::string unshifted = packed_with_markers('.') + tail;
    // Seventy characters from column 14 would run past column 80.
    ASSERT_EQ(raw.size(), 70u);
    run_first_pass({raw});

    EXPECT_EQ(text_at(29, 1, 70), unshifted);
    EXPECT_EQ(text_at(28, 1, 70), raw);
    EXPECT_EQ(text_at(30, 10, 50), "Hex " + std::string(46, ' '));
    EXPECT_EQ(text_at(27, 10, 4), "Raw ");
    EXPECT_EQ(text_at(26, 10, 13), "Latest frame:");
    // Read-outs printed after the second scroll stand at their places.
    EXPECT_EQ(text_at(23, 69, 10), "Seq    26 ");
    EXPECT_EQ(text_at(26, 69, 9), "Time 0930");
    // The chart went up with the rows: the bottom of the box is now at y 300 - 32.
    EXPECT_EQ(pixel(100, 268), 8);
}

// Before each line, rows 29 and 30 are blanked from column 10 to column 59: a shorter line then
// leaves nothing there of a longer one before it, while what the longer one printed from
// column 60 on stays, as no later print reaches it.
struct PanelClear {
    const char* name;
    size_t long_length;      // the first line: the example line, then letters
    std::string short_line;  // the second line
};

class PanelClearTest : public PlotterTest, public ::testing::WithParamInterface<PanelClear> {};

TEST_P(PanelClearTest, BlanksColumns10To59AndLeavesTheRest) {
    const PanelClear& c = GetParam();
    std::string long_line = PACKED_HEX;
    // Letters are added after the example line until it has the length the case asks for.
    for (char letter = 'A'; long_line.size() < c.long_length; ++letter) long_line += letter;
    run_first_pass({long_line, c.short_line});

    // The line goes from column 14, after "Raw " or "Hex ": 46 characters reach column 59.
    const std::string field = c.short_line + std::string(46 - c.short_line.size(), ' ');
    for (const char* label : {"Raw ", "Hex "}) {
        const int row = label[0] == 'R' ? 29 : 30;
        EXPECT_EQ(text_at(row, 10, 50), label + field) << "row " << row;
        // Characters of the long line past the 46th land from column 60 on and are never blanked.
        const int kept = int(c.long_length) - 46;
        if (kept > 0) {
            EXPECT_EQ(text_at(row, 60, kept), long_line.substr(46)) << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, PanelClearTest,
                         ::testing::Values(PanelClear{"Of46ThenEmpty", 46, ""},
                                           PanelClear{"Of50Then30", 50, PACKED_HEX},
                                           PanelClear{"Of60Then30", 60, PACKED_HEX},
                                           PanelClear{"Of67ThenTimeOnly", 67, "1230"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Chart plot

constexpr int DOT_X = 35 + 284;  // 11:50

struct DotRow {
    const char* name;
    int channel;
    int value;
    std::vector<int> lit, unlit;  // rows of column DOT_X in the channel's colour, or not
};

class DotRowTest : public PlotterTest, public ::testing::WithParamInterface<DotRow> {};

TEST_P(DotRowTest, PutsTheDotOnItsRow) {
    const DotRow& c = GetParam();
    // The dot's colour is the channel's own, so rows in other colours are taken as unlit.
    run_first_pass({dot_line("1150", c.channel, c.value)});  // dot_radius 0
    ASSERT_TRUE(plotter.accept_frame());

    const int colours[6] = {2, 12, 7, 13, 1, 3};
    for (int y : c.lit) EXPECT_EQ(pixel(DOT_X, y), colours[c.channel]) << "row " << y;
    for (int y : c.unlit) EXPECT_NE(pixel(DOT_X, y), colours[c.channel]) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DotRowTest,
    ::testing::Values(
        DotRow{"ZeroOnTheBaseline", 0, 0, {280}, {279, 281}},
        DotRow{"ZeroOnTheBaselineChannel3", 3, 0, {280}, {279, 281}},
        DotRow{"ZeroOnTheBaselineChannel5", 5, 0, {280}, {279, 281}},
        DotRow{"CentreAndRingsPart", 1, 24, {278, 279}, {277, 280}},  // 278.5
        DotRow{"CentreAndRingsMeet", 1, 8, {280}, {279, 281}},       // 279.5
        DotRow{"TopEdge", 0, 4400, {5}, {4, 6}},
        DotRow{"AboveTheBox", 0, 4408, {4, 5}, {3, 6}},               // 4.5
        DotRow{"CurrentOnTopEdge", 3, 1377, {5}, {4, 6}},              // 4.6
        DotRow{"CurrentAboveTheBox", 3, 1378, {4}, {3, 5}},            // 4.4
        DotRow{"BelowTheBox", 0, -336, {301}, {300, 302}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Rings {
    const char* name;
    const char* dot_radius;
    std::vector<int> drawn, not_drawn;  // ring radii around the chart dot
};

class RingsTest : public PlotterTest, public ::testing::WithParamInterface<Rings> {};

TEST_P(RingsTest, DrawsTheRingsOfTheRadius) {
    const Rings& c = GetParam();
    Settings settings;
    settings.dot_radius = c.dot_radius;
    run_first_pass({dot_line("1150", 1, 1600)}, settings);  // centre (319, 180)

    // 280 − 1600 / 16 = 180.
    const int x = DOT_X, y = 180;
    EXPECT_EQ(pixel(x, y), 12);
    for (int r : c.drawn) {
        EXPECT_EQ(pixel(x + r, y), 12) << "radius " << r;
        EXPECT_EQ(pixel(x - r, y), 12) << "radius " << r;
        EXPECT_EQ(pixel(x, y + r), 12) << "radius " << r;
        EXPECT_EQ(pixel(x, y - r), 12) << "radius " << r;
    }
    for (int r : c.not_drawn) {
        // The box colour 14 means no ring reached that pixel.
        EXPECT_EQ(pixel(x + r, y), 14) << "radius " << r;
        EXPECT_EQ(pixel(x - r, y), 14) << "radius " << r;
        EXPECT_EQ(pixel(x, y + r), 14) << "radius " << r;
        EXPECT_EQ(pixel(x, y - r), 14) << "radius " << r;
    }
}

// The dot draws the ring of its radius, then ring 1 when the radius is above 1 and ring 2 when
// above 2: −3 draws a ring at distance 3, but neither 1 nor 2.
INSTANTIATE_TEST_SUITE_P(
    Radii, RingsTest,
    ::testing::Values(Rings{"Zero", "0", {}, {1, 2, 3}},
                      Rings{"MinusThree", "-3", {3}, {1, 2, 4}},
                      Rings{"One", "1", {1}, {2, 3}},
                      Rings{"Two", "2", {1, 2}, {3}},
                      Rings{"Three", "3", {1, 2, 3}, {4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, LegendMarksHaveTheOneRingOfTheRadius) {
    Settings settings;
    settings.dot_radius = "3";
    // Legend row 23 covers pixel rows 352 to 367, so the marks are centred at y 360.
    run_first_pass({}, settings);
    // Channel 0's mark at (78, 360): the ring of radius 3 and none of radius 1 or 2.
    EXPECT_EQ(pixel(78, 360), 2);
    EXPECT_EQ(pixel(81, 360), 2);
    EXPECT_EQ(pixel(78, 357), 2);
    EXPECT_NE(pixel(79, 360), 2);
    EXPECT_NE(pixel(80, 360), 2);
    // The switch entry's mark at (342, 408).
    EXPECT_EQ(pixel(342, 408), 8);
    EXPECT_EQ(pixel(345, 408), 8);
}

struct SwitchMark {
    const char* name;
    int dev_sw;
    int row;  // 0: no mark
};

class SwitchMarkTest : public PlotterTest, public ::testing::WithParamInterface<SwitchMark> {};

TEST_P(SwitchMarkTest, MarksTheSwitchCodeBelowTheBaseline) {
    const SwitchMark& c = GetParam();
    run_first_pass({dot_line("1150", 1, PARKED, c.dev_sw)});
    ASSERT_TRUE(plotter.accept_frame());

    for (int y = 250; y < 480; ++y) {
        if (y == 300 && c.row != 300) continue;  // the box's bottom edge
        EXPECT_EQ(pixel(DOT_X, y) == 8, y == c.row) << "row " << y;
    }
}

// The mark's row is 280 + 4 × switch code: 17 = 0x11 gives 284, 81 = 0x51 gives 300 and 97 = 0x61
// gives 304, while dev_sw 1 and −15 give no mark.
INSTANTIATE_TEST_SUITE_P(
    Codes, SwitchMarkTest,
    ::testing::Values(SwitchMark{"None", 1, 0}, SwitchMark{"Negative", -15, 0},
                      SwitchMark{"One", 17, 284}, SwitchMark{"FiveOnTheEdge", 81, 300},
                      SwitchMark{"SixBelowTheBox", 97, 304}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimeColumn {
    const char* name;
    const char* time;
    int x;
};

class TimeColumnTest : public PlotterTest, public ::testing::WithParamInterface<TimeColumn> {};

TEST_P(TimeColumnTest, DrawsTheFrameInItsColumn) {
    const TimeColumn& c = GetParam();
    run_first_pass({dot_line(c.time, 1, 1600)});

    EXPECT_EQ(plotter.x_offset, c.x - 35);
    EXPECT_EQ(pixel(c.x, 180), 12);
    EXPECT_NE(pixel(c.x - 1, 180), 12);
    EXPECT_NE(pixel(c.x + 1, 180), 12);
}

// 2400 gives 576 → x 611; 2406 gives 576 + 2.4 → 578 → 613, the outline column; 2407 gives 578.8 →
// 579 → 614, right of the box.
INSTANTIATE_TEST_SUITE_P(
    Times, TimeColumnTest,
    ::testing::Values(TimeColumn{"Midnight", "0000", 35}, TimeColumn{"EndOfDay", "2400", 611},
                      TimeColumn{"RightEdge", "2406", 613},
                      TimeColumn{"RightOfTheBox", "2407", 614}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, LaterLineCoversTheEarlierWhereTheyMeet) {
    // Channel 4's colour 1 is drawn after channel 1's colour 12 at the same point.
    run_first_pass({dot_line("1150", 1, 1600), dot_line("1150", 4, 1600)});
    EXPECT_EQ(pixel(DOT_X, 180), 1);
}

TEST_F(PlotterTest, ReloadWipesTheBoxAndLeavesWhatLiesOutside) {
    // Dots at 11:50 in the box, at 24:06 on the outline, at 24:07 right of the box, and channel
    // 0's −336 at 00:10, at (39, 301) below it.
    run_first_pass({dot_line("1150", 1, 1600), dot_line("2406", 1, 1600),
                    dot_line("2407", 1, 1600), dot_line("0010", 0, -336)});
    ASSERT_EQ(pixel(DOT_X, 180), 12);
    ASSERT_EQ(pixel(613, 180), 12);
    ASSERT_EQ(pixel(614, 180), 12);
    ASSERT_EQ(pixel(39, 301), 2);
    const std::string last_raw = text_at(29, 10, 49);

    // An empty FrameLog, so the next reload replays no line.
    write_file(LOG_NAME, "");
    run_to_next_reload();

    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(pixel(DOT_X, 180), 14);
    // The reload redraws the outline over the 24:06 dot.
    EXPECT_EQ(pixel(613, 180), 8);
    EXPECT_EQ(pixel(614, 180), 12);
    EXPECT_EQ(pixel(39, 301), 2);
    // A replay of no line prints nothing: the panel still shows the earlier last line.
    EXPECT_EQ(text_at(29, 10, 49), last_raw);
}

// ---------------------------------------------------------------------------------------------
// Main loop

TEST_F(PlotterTest, StartUpSetsTitleCounterAndPalette) {
    plotter.start_up();
    // The backend receives the window title from start_up.
    EXPECT_EQ(backend.title, "Kibplot V0.02 29/06/16");
    EXPECT_EQ(plotter.reload_counter, 99);
    // start_up itself leaves the backend clock at 1.0; each pass adds 0.1 to it.
    EXPECT_DOUBLE_EQ(backend.clock, 1.0);
    // Palette entry 0 is set at start-up.
    const screen::Rgb cream = runtime.surface.rgb(0);
    EXPECT_EQ(cream.r, 255);
    EXPECT_EQ(cream.g, 251);
    EXPECT_EQ(cream.b, 207);
}

TEST_F(PlotterTest, ReloadsAtPasses1And101And201) {
    // Without a settings file every reload opens it in vain and says so at step 154.
    plotter.start_up();
    std::vector<int> reload_passes;
    size_t opens = 0;
    for (int pass = 1; pass <= 250; ++pass) {
        plotter.run_pass();
        size_t now = 0;
        // Each reload opens the settings at step 154, so the count of those reports rises exactly
        // on reload passes.
        for (const ErrorReport& r : reports()) now += r.step == 154;
        if (now != opens) reload_passes.push_back(pass);
        opens = now;
        if (pass == 1 || pass == 101) {
            // The counter is 0 right after a reload and 99 on the pass before the next one.
            EXPECT_EQ(plotter.reload_counter, 0);
        }
        if (pass == 100) {
            EXPECT_EQ(plotter.reload_counter, 99);
        }
    }
    EXPECT_EQ(reload_passes, (std::vector<int>{1, 101, 201}));
    // 250 passes at 0.1 each after the start-up's 1.0.
    EXPECT_NEAR(backend.clock, 1.0 + 250 * 0.1, 1e-9);
    EXPECT_FALSE(runtime.files.is_open(1));
}

struct KeyScript {
    const char* name;
    std::vector<std::string> keys;
    int ending_pass;  // 0: the program goes on
};

class EscTest : public PlotterTest, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(EscTest, EndsThePassThatTakesIt) {
    const KeyScript& c = GetParam();
    prepare({PACKED_HEX});
    // Keys are queued before any pass, and each pass takes at most one of them.
    for (const std::string& key : c.keys) type_key(key);

    int ended_in = 0;
    // At most five passes; the loop stops at the first one that ends the program.
    for (int pass = 1; pass <= 5 && ended_in == 0; ++pass) {
        std::optional<int> exit_code = ends_with([&] { plotter.run_pass(); });
        if (exit_code) {
            EXPECT_EQ(*exit_code, 0);
            ended_in = pass;
        }
    }
    EXPECT_EQ(ended_in, c.ending_pass);
    if (c.ending_pass == 0) return;
    // The first pass replayed before it took a key; the ending pass waited no PASS_DELAY.
    EXPECT_EQ(text_at(28, 10, 13), "Latest frame:");
    EXPECT_EQ(text_at(30, 1, 25), "Press any key to continue");
    // Every pass before the ending one waited 0.1, and the ending pass waited nothing.
    EXPECT_NEAR(backend.clock, 1.0 + 0.1 * (c.ending_pass - 1), 1e-9);
    EXPECT_FALSE(runtime.files.is_open(1));
}

const std::string ESC_KEY(1, char(ESC));

// One key per pass, so Esc as the k-th key ends pass k; scan code 27 is another key and is taken
// without ending anything.
INSTANTIATE_TEST_SUITE_P(
    Keys, EscTest,
    ::testing::Values(KeyScript{"EscDuringTheFirstReload", {ESC_KEY}, 1},
                      KeyScript{"OneKeyAhead", {"a", ESC_KEY}, 2},
                      KeyScript{"TwoKeysAhead", {"a", "b", ESC_KEY}, 3},
                      KeyScript{"ScanCode27IsNotEsc",
                                {screen::Keyboard::scan_code_key(ESC), ESC_KEY}, 2},
                      KeyScript{"OtherKeysDoNothing", {"x", "q", " "}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys typed with the Esc, after it but before the prompt, do not answer the end step's
// prompt: in the pass of the first reload, with the FrameLog still open, the end step closes
// the files, shows the prompt below an empty row and waits with an empty buffer, so only a
// key typed after the prompt ends the program.
TEST_F(PlotterTest, TheEndStepWaitsForAKeyTypedAfterItsPrompt) {
    prepare({PACKED_HEX});
    // Esc, then keys of several kinds typed before the prompt appears: a letter, the scan code 59
    // and a blank.
    for (const std::string& key :
         {ESC_KEY, std::string("b"), screen::Keyboard::scan_code_key(59), std::string(" ")})
        type_key(key);
    struct AtTheWait {
        int waits = 0;
        bool buffer_empty = false;
        bool log_open = true;
        std::string empty_row, prompt;
    } at;
    // Runs when the end step waits for a key: it records the state at that moment, then types "c"
    // so that the wait ends.
    backend.on_wait_for_key = [&] {
        at = {at.waits + 1, runtime.keyboard.empty(), runtime.files.is_open(1),
              text_at(29, 1, 80), text_at(30, 1, 25)};
        type_key("c");  // typed after the prompt
    };
    bool open_at_last_step = false;
    // Called before each step, so the value left after the run is the FrameLog state at the last
    // step.
    runtime.before_step = [&](int) { open_at_last_step = runtime.files.is_open(1); };
    EXPECT_EQ(ends_with([&] { plotter.run_pass(); }), 0);
    ASSERT_TRUE(open_at_last_step) << "the replay left no file open for the end step to close";
    EXPECT_EQ(at.waits, 1);
    EXPECT_TRUE(at.buffer_empty) << "keys typed before the prompt were waiting at it";
    EXPECT_FALSE(at.log_open);
    EXPECT_EQ(at.empty_row, std::string(80, ' '));
    EXPECT_EQ(at.prompt, "Press any key to continue");
}

struct BrokenPath {
    const char* name;
    const char* data_dir;
    const char* data_file_name;
    int error;  // at the open of step 260
};

class FailedOpenTest : public PlotterTest, public ::testing::WithParamInterface<BrokenPath> {};

TEST_P(FailedOpenTest, EndsTheReplayWithOneMessageAndTheNextReloadTriesAgain) {
    const BrokenPath& c = GetParam();
    // The "folder" that FolderAsFile tries to open as its FrameLog.
    std::filesystem::create_directory(dir.path() / "folder");
    run_first_pass({PACKED_HEX});
    ASSERT_TRUE(backend.messages.empty());

    Settings broken;
    broken.data_dir = c.data_dir;
    broken.data_file_name = c.data_file_name;
    write_file(SETUP_NAME, broken.text());
    run_to_next_reload();

    ASSERT_EQ(backend.messages.size(), 1u);
    const ErrorReport report = reports()[0];
    EXPECT_EQ(report.step, 260);
    EXPECT_EQ(report.error, c.error) << report;
    // The failed replay keeps the last line and frame of the replay before it.
    EXPECT_EQ(plotter.frame_line, PACKED_HEX);
    EXPECT_EQ(plotter.frame.seq, 26);

    const std::string next = dot_line("1150", 1, 1600);
    append_file(LOG_NAME, next + "\r\n");
    // The good settings are back, and a new line is appended, so the next reload reads it with no
    // new message.
    write_file(SETUP_NAME, Settings{}.text());
    run_to_next_reload();
    EXPECT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(plotter.frame_line, next);
}

// Error 53 for a missing file, 76 for a missing folder and 70 for a folder opened as a file, each
// at step 260.
INSTANTIATE_TEST_SUITE_P(
    Paths, FailedOpenTest,
    ::testing::Values(BrokenPath{"MissingFile", ".", "missing.txt", 53},
                      BrokenPath{"MissingFolder", "nowhere", LOG_NAME, 76},
                      BrokenPath{"FolderAsFile", ".", "folder", 70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterTest, NoToAFailedOpenEndsTheProgram) {
    Settings settings;
    settings.data_file_name = "missing.txt";
    // No, to the message about the failed open.
    backend.answers = {false};
    prepare({}, settings);
    EXPECT_EQ(ends_with([&] { plotter.run_pass(); }), 0);
    EXPECT_EQ(reports(), (std::vector<ErrorReport>{{53, 260, {}}}));
}

TEST_F(PlotterTest, LinesAppendedBetweenReloadsShowUpAtTheNextReload) {
    const std::string first = dot_line("1150", 1, 1600);
    const std::string second = dot_line("1200", 1, 1600);
    run_first_pass({first});
    append_file(LOG_NAME, second);  // the logger has not yet ended the line

    // Passes 2 to 100 do not reload, so the appended line is not read yet.
    for (int pass = 2; pass <= 100; ++pass) plotter.run_pass();
    EXPECT_EQ(text_at(29, 14, int(first.size())), first);
    // 323 is 12:00's column: the second line's dot is not plotted before the reload.
    EXPECT_EQ(pixel(323, 180), 14);

    plotter.run_pass();  // pass 101 reloads
    EXPECT_EQ(text_at(29, 14, int(second.size())), second);
    EXPECT_EQ(pixel(DOT_X, 180), 12);
    EXPECT_EQ(pixel(323, 180), 12);
    EXPECT_TRUE(backend.messages.empty());
}

// Lines that fill the file layer's read buffer exactly, each ended by CR LF, and a byte 26 right
// after them: the replay ends at the 26 with the last real line shown. No read after it finds
// nothing left, and no empty line is shown in place of the last one.
TEST_F(PlotterTest, Byte26RightAfterAFullBufferEndsTheReplay) {
    constexpr size_t LINE_BYTES = 16;  // 14 characters and CR LF
    // The lines must fill the buffer exactly, so that the 26 is the first byte after a full
    // buffer.
    static_assert(screen::InputFile::BUFFER_SIZE % LINE_BYTES == 0);
    std::vector<std::string> lines;
    for (size_t n = 0; n < screen::InputFile::BUFFER_SIZE / LINE_BYTES; ++n) {
        char line[32];
        // The & 0xFFF keeps seq to three hexadecimal digits, so every line is 14 characters long.
        std::snprintf(line, sizeof line, "0930|%03X021800", unsigned(n) & 0xFFF);
        lines.push_back(line);
        ASSERT_EQ(lines.back().size(), LINE_BYTES - 2);
    }
    prepare({});
    // A frame after the 26 that would be plotted if it were read.
    write_file(LOG_NAME, join_lines(lines) + "\x1A" + dot_line("1150", 1, 1600) + "\r\n");
    plotter.run_pass();

    EXPECT_EQ(reports(), std::vector<ErrorReport>{});
    EXPECT_EQ(plotter.frame_line, lines.back());
    // The panel shows the last real line, then blanks up to column 59: 46 − 14 = 32.
    EXPECT_EQ(text_at(29, 10, 50), "Raw " + lines.back() + std::string(32, ' '));
    EXPECT_EQ(text_at(30, 10, 50), "Hex " + lines.back() + std::string(32, ' '));
    // The Seq read-out shows the last line's seq, 4095.
    EXPECT_EQ(text_at(23, 69, 10), "Seq  4095 ");
    // Colour 14 at (319, 180) shows that the line after the 26 was never read.
    EXPECT_EQ(pixel(DOT_X, 180), 14);
}

}  // namespace
