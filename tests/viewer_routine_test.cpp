// Kibraw's start-up and main loop: the title with the command line, the FrameLog named by the
// arguments, a failed open, the byte 26, the reload period and Esc.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/viewer_fixture.h"

namespace {

using testing_support::ErrorReport;
using testing_support::EXAMPLE_SETTINGS;
using testing_support::packed_hex_line;
using testing_support::ViewerFixture;

constexpr char ESC[] = "\x1B";

class ViewerRoutineTest : public ViewerFixture {
protected:
    void SetUp() override { write_file("Kibraw.set", EXAMPLE_SETTINGS); }

    // The line shown after "Raw ".
    std::string raw_line(int length) const { return text_at(29, 14, length); }
};

TEST_F(ViewerRoutineTest, TitleCarriesTheArgumentsJoinedWithSingleBlanks) {
    struct Case {
        std::vector<std::string> arguments;
        std::string title;
    };
    const Case cases[] = {
        {{"my", "log.txt"}, "Kibraw V0.00 03/07/16  my log.txt"},
        {{"my  log.txt"}, "Kibraw V0.00 03/07/16  my  log.txt"},
        {{"-h"}, "Kibraw V0.00 03/07/16  -h"},
        {{}, "Kibraw V0.00 03/07/16  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        start_with(c.arguments);
        viewer().start_up();
        EXPECT_EQ(backend.title, c.title);
        EXPECT_EQ(viewer().reload_counter, 99);
    }
}

TEST_F(ViewerRoutineTest, ArgumentsNameTheFrameLogInTheWorkingDirectory) {
    const std::string line = packed_hex_line("0930", 26, 0x21, {1, 2, 3, 4, 5, 6});
    write_file("my log.txt", line + "\r\n");
    start_with({"my", "log.txt"});
    viewer().start_up();
    viewer().run_pass();
    EXPECT_EQ(raw_line(30), line);
    EXPECT_TRUE(backend.messages.empty());
}

TEST_F(ViewerRoutineTest, WithoutArgumentTheFirstReloadReportsTheFailedOpen) {
    start_with({});
    viewer().start_up();
    EXPECT_EQ(ends_with([&] { viewer().run_pass(); }), std::nullopt);
    // The replay ends at the failed open: no further message for the end test or the read.
    const std::vector<ErrorReport> expected = {{53, 147, {}}};
    EXPECT_EQ(reports(), expected);
    EXPECT_EQ(text_at(18, 1, 4), " 000");  // the static screen was drawn before
    EXPECT_EQ(text_at(28, 10, 13), std::string(13, ' '));  // and no line was shown
}

TEST_F(ViewerRoutineTest, EmptyFrameLogRunsNoLineStep) {
    write_file("log.txt", "");
    viewer().start_up();
    viewer().run_pass();
    EXPECT_TRUE(backend.messages.empty());
    EXPECT_EQ(text_at(28, 10, 13), std::string(13, ' '));
}

TEST_F(ViewerRoutineTest, Byte26EndsTheReplay) {
    // Both frames at the count 0x600 (row 184), the first at 01:00, the second at 12:00.
    const std::string first = packed_hex_line("0100", 1, 0, {1536, 1536, 1536, 1536, 1536, 1536});
    const std::string second = packed_hex_line("1200", 2, 0, {1536, 1536, 1536, 1536, 1536, 1536});
    write_file("log.txt", first + "\r\n\x1A" + second + "\r\n");
    viewer().start_up();
    viewer().run_pass();
    EXPECT_EQ(raw_line(30), first);
    EXPECT_EQ(pixel(59, 184), 3);   // the first frame, channel 5 on top
    EXPECT_EQ(pixel(323, 184), 14);  // the box alone where the second would stand
    EXPECT_TRUE(backend.messages.empty());
}

TEST_F(ViewerRoutineTest, FirstPassReloadsAtOnceThenEveryHundredth) {
    const std::string first = packed_hex_line("0100", 1, 0, {1, 2, 3, 4, 5, 6});
    const std::string second = packed_hex_line("0200", 2, 0, {1, 2, 3, 4, 5, 6});
    write_file("log.txt", first + "\r\n");
    viewer().start_up();
    viewer().run_pass();
    EXPECT_EQ(viewer().reload_counter, 0);
    EXPECT_EQ(raw_line(30), first);
    EXPECT_FALSE(runtime().files.is_open(1));  // closed at the end of the pass

    write_file("log.txt", second + "\r\n");
    for (int pass = 2; pass <= 100; ++pass) viewer().run_pass();
    EXPECT_EQ(viewer().reload_counter, 99);
    EXPECT_EQ(raw_line(30), first);
    viewer().run_pass();  // the 101st
    EXPECT_EQ(viewer().reload_counter, 0);
    EXPECT_EQ(raw_line(30), second);
    EXPECT_NEAR(backend.clock, 101 * 0.1, 1e-4);  // one pass delay of 0.1 s each
}

TEST_F(ViewerRoutineTest, ALogCutShortBetweenTheEndTestAndTheReadGivesAnEmptyLineAndGoesOn) {
    const std::string first = packed_hex_line("0100", 1, 0x21, {1536, 1536, 1536, 1536, 1536, 1536});
    const std::string cut = packed_hex_line("0200", 2, 0x21, {1, 2, 3, 4, 5, 6});  // never read
    const std::string third = packed_hex_line("1200", 3, 0, {1536, 1536, 1536, 1536, 1536, 1536});
    write_file("log.txt", first + "\r\n");
    auto append = [&](const std::string& line) {
        std::ofstream(dir.path() / "log.txt", std::ios::binary | std::ios::app) << line << "\r\n";
    };
    struct AfterCut {
        bool seen = false;
        std::string frame_line, raw_row;
        viewer::RawFrame frame;
        std::vector<ErrorReport> reports;
    } after;
    int end_tests = 0, reads = 0;
    viewer().start_up();
    runtime().before_step = [&](int step) {
        if (step == 150 && ++end_tests == 2) append(cut);  // the end test sees a second line
        if (step == 150 && end_tests == 3) {
            after = {true, viewer().frame_line, text_at(29, 10, 50), viewer().frame, reports()};
            append(third);
        }
        // The writer cuts the file back to the first line between the end test and the read.
        if (step == 153 && ++reads == 2)
            std::filesystem::resize_file(dir.path() / "log.txt", first.size() + 2);
    };
    viewer().run_pass();
    runtime().before_step = nullptr;

    ASSERT_TRUE(after.seen) << "the replay ended at the failed read";
    EXPECT_EQ(after.reports, (std::vector<ErrorReport>{{62, 153, {}}}));
    EXPECT_EQ(after.frame_line, "");
    EXPECT_EQ(after.raw_row, "Raw" + std::string(47, ' '));
    EXPECT_EQ(after.frame.frame_kind, 1);
    EXPECT_EQ(after.frame.seq, 0);
    EXPECT_EQ(after.frame.dev_sw, 0);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(after.frame.channel_raw[n], 0) << "channel " << n;
    EXPECT_EQ(after.frame.frame_complete, 0);

    // The replay went on with the line written after the cut.
    EXPECT_EQ(end_tests, 4);
    EXPECT_EQ(raw_line(30), third);
    EXPECT_EQ(pixel(59, 184), 3);
    EXPECT_EQ(pixel(323, 184), 3);
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(ViewerRoutineTest, EscEndsThePassThatTakesIt) {
    write_file("log.txt", "");
    viewer().start_up();
    runtime().keyboard.push("a");
    runtime().keyboard.push(ESC);
    EXPECT_EQ(ends_with([&] { viewer().run_pass(); }), std::nullopt);  // takes "a"
    EXPECT_EQ(ends_with([&] { viewer().run_pass(); }), 0);
}

}  // namespace
