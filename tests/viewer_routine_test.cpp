// Kibraw's start-up and main loop: the title with the command line, the FrameLog named by the
// arguments, a failed open, the byte 26, the reload period and Esc.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bounded_child.h"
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

// Special files as the FrameLog, through Kibraw's reload on the headless screen: those without
// a size replay no line at once, and the others fail at the open by their cause. Each reload
// runs bounded, as the faults it guards against read for ever or wait for ever.
TEST_F(ViewerRoutineTest, SpecialFrameLogsReplayNothingOrFailAtTheOpen) {
    const std::string base = dir.path().string() + "/";
    ASSERT_EQ(::mkfifo((base + "lonely.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((base + "written.fifo").c_str(), 0600), 0);
    const int writer = ::open((base + "written.fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string frame = packed_hex_line("1000", 1, 0x21, {1, 2, 3, 4, 5, 6}) + "\r\n";
    ASSERT_EQ(::write(writer, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    std::filesystem::create_directory(base + "folder");
    std::filesystem::create_symlink("loop.b", base + "loop.a");
    std::filesystem::create_symlink("loop.a", base + "loop.b");

    // Every count 0x900: the dots share one pixel inside the box, off the grid lines.
    const std::string before = packed_hex_line("0930", 26, 0x21, {2304, 2304, 2304, 2304, 2304, 2304});
    const int dot_x = 35 + 228, dot_y = 280 - 2304 / 16;
    // The FrameLog's name stays "log.txt"; each case makes it a link to a special file.
    struct SpecialCase {
        const char* target;
        std::vector<ErrorReport> reports;
    } const cases[] = {
        {"/dev/null", {}},
        {"/dev/zero", {}},
        {"lonely.fifo", {}},
        {"written.fifo", {}},
        {"folder", {{70, 147, {}}}},
        {"loop.a", {{76, 147, {}}}},
    };
    viewer().start_up();
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.target);
        std::filesystem::remove(dir.path() / "log.txt");
        write_file("log.txt", before + "\r\n");
        viewer().reload();
        runtime().files.close_file(1);
        ASSERT_EQ(raw_line(30), before);
        ASSERT_NE(pixel(dot_x, dot_y), 14) << "the frame's dots";
        ASSERT_TRUE(backend.messages.empty());

        std::filesystem::remove(dir.path() / "log.txt");
        std::filesystem::create_symlink(c.target, dir.path() / "log.txt");
        const std::optional<std::string> shown = testing_support::in_bounded_child([&] {
            viewer().frame_line = "kept";
            viewer().reload();
            std::string out;
            for (const ErrorReport& r : reports())
                out += std::to_string(r.error) + "@" + std::to_string(r.step) + " ";
            // Nothing read: the last line shown stays, and the box is freshly repainted.
            return out + "| " + raw_line(30) + " | " + viewer().frame_line + " | " +
                   std::to_string(pixel(dot_x, dot_y));
        });
        ASSERT_TRUE(shown.has_value()) << "did not end in time or within its memory";
        std::string expected;
        for (const ErrorReport& r : c.reports)
            expected += std::to_string(r.error) + "@" + std::to_string(r.step) + " ";
        EXPECT_EQ(*shown, expected + "| " + before + " | kept | 14");
    }
    ::close(writer);
}

// "Kibraw.set" that is a device or a FIFO without a writer holds no data: each item step
// reports the end of the data, as for an empty file, and nothing waits or reads for ever.
TEST_F(ViewerRoutineTest, SpecialSettingsFilesHoldNoData) {
    const std::string fifo = (dir.path() / "settings.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<ErrorReport> expected;
    for (int step = 50; step <= 57; ++step) expected.push_back({62, step, {}});
    for (const char* target : {"/dev/zero", "settings.fifo"}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(dir.path() / "Kibraw.set");
        std::filesystem::create_symlink(target, dir.path() / "Kibraw.set");
        start_with({"log.txt"});
        write_file("log.txt", "");
        backend.messages.clear();
        const std::optional<std::string> result = testing_support::in_bounded_child([&] {
            viewer().start_up();
            viewer().read_viewer_setup_file();
            std::string out;
            for (const ErrorReport& r : reports())
                out += std::to_string(r.error) + "@" + std::to_string(r.step) + " ";
            return out;
        });
        ASSERT_TRUE(result.has_value()) << "did not end in time or within its memory";
        std::string want;
        for (const ErrorReport& r : expected)
            want += std::to_string(r.error) + "@" + std::to_string(r.step) + " ";
        EXPECT_EQ(*result, want);
    }
}

// A selection of a million characters says what its short form says: the same messages at
// the same steps, at every line, and the same frames plotted.
TEST_F(ViewerRoutineTest, LongSelectionActsAsItsShortForm) {
    const std::string million_zeros(1'000'000, '0');
    const struct {
        const char* name;
        std::string short_form;
        std::string long_form;
        float wanted_device;
        std::vector<ErrorReport> reports;
    } cases[] = {
        {"leading zeros", "1", million_zeros + "1", 1, {}},
        {"blanks inside", "1x", "1" + std::string(1'000'000, ' ') + "x", 1, {}},
        {"overflowing hexadecimal", "&H10000000000000000", "&H1" + million_zeros, 0,
         {{6, 254, {}}, {6, 254, {}}}},
    };
    // Devices 0 and 1, each count 0x900, at 09:30 and 10:00.
    const std::string lines = join_lines(
        {packed_hex_line("0930", 1, 0x20, {2304, 2304, 2304, 2304, 2304, 2304}),
         packed_hex_line("1000", 2, 0x21, {2304, 2304, 2304, 2304, 2304, 2304})});
    write_file("log.txt", lines);
    viewer().start_up();
    for (const auto& c : cases) {
        for (const std::string* form : {&c.short_form, &c.long_form}) {
            SCOPED_TRACE(std::string(c.name) + (form == &c.short_form ? ", short" : ", long"));
            write_file("Kibraw.set", *form + "\r\n0\r\nA,0\r\nB,0\r\nC,0\r\nD,0\r\nE,0\r\nF,0\r\n");
            backend.messages.clear();
            viewer().reload();
            runtime().files.close_file(1);
            EXPECT_EQ(viewer().setup.device_select, *form);
            EXPECT_EQ(reports(), c.reports);
            EXPECT_EQ(viewer().wanted_device, c.wanted_device);
            EXPECT_EQ(pixel(35 + 228, 136) != 14, c.wanted_device == 0) << "device 0's frame";
            EXPECT_EQ(pixel(35 + 240, 136) != 14, c.wanted_device == 1) << "device 1's frame";
        }
    }
}

}  // namespace
