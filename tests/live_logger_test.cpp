// Kibplot beside a logger that writes the FrameLog it reads: lines added during a replay, a line
// still being written, a log that goes away or changes its nature between reloads, and a
// settings file rewritten between reloads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "plotter/plotter.h"
#include "support/program_fixture.h"
#include "support/unprivileged_child.h"

namespace {

using testing_support::ErrorReport;

// Device 1, switch code 2, channel 0 at 2048 (row 152 with scale 1), at 09:30 (column 263).
const std::string FRAME = "0930|01A021800400C00FFF1234AB|";
const std::string OTHER_FRAME = "1200|01B021200400C00FFF1234AB|";  // channel 0 at 512, column 323
constexpr int FRAME_X = 35 + 228, OTHER_X = 35 + 288;
constexpr int CHANNEL_0_COLOUR = 2;

std::string settings(const std::string& data_dir = ".", const std::string& device = "1") {
    return data_dir + "\r\nframes.log\r\n" + device +
           "\r\n0\r\nI\r\nA,1,0\r\nB,1,0\r\nC,1,0\r\nD,1,0\r\nE,1,0\r\nF,1,0\r\n";
}

class LiveLogger : public testing_support::ProgramFixture {
protected:
    plotter::Plotter plotter{runtime};

    void SetUp() override {
        write_file("Kibplot.set", settings());
        plotter.start_up();
        backend.on_wait = nullptr;
    }
    // Runs passes up to and including the next reload.
    void next_reload() {
        do plotter.run_pass();
        while (plotter.reload_counter != 0);
    }
    bool plotted(int x, int y) const { return pixel(x, y) == CHANNEL_0_COLOUR; }
};

TEST_F(LiveLogger, LinesAddedDuringAReplayAreReadByThatReplay) {
    // The bell in the first line pauses the replay; the logger writes a line meanwhile.
    write_file("frames.log", "0000x\x07\r\n");
    bool written = false;
    backend.on_wait = [&](double) {
        if (!written) append_file("frames.log", FRAME + "\r\n");
        written = true;
    };
    next_reload();
    EXPECT_TRUE(plotted(FRAME_X, 152));
    EXPECT_EQ(text_at(29, 10, 34), "Raw " + FRAME);
}

TEST_F(LiveLogger, ALineStillBeingWrittenIsShownAsItStandsAndPlottedWhenWhole) {
    write_file("frames.log", OTHER_FRAME + "\r\n" + FRAME.substr(0, 17));
    next_reload();
    EXPECT_EQ(text_at(29, 10, 21), "Raw " + FRAME.substr(0, 17));
    EXPECT_EQ(plotter.frame.frame_complete, 0);
    EXPECT_FALSE(plotted(FRAME_X, 152));
    EXPECT_TRUE(plotted(OTHER_X, 248));

    append_file("frames.log", FRAME.substr(17) + "\r\n");
    next_reload();
    EXPECT_EQ(text_at(29, 10, 34), "Raw " + FRAME);
    EXPECT_TRUE(plotted(FRAME_X, 152));
    EXPECT_TRUE(reports().empty());
}

TEST_F(LiveLogger, ALogCutShortBetweenTheEndTestAndTheReadGivesAnEmptyLineAndGoesOn) {
    const std::string log = "frames.log";
    const std::string cut_line = "1000|01B021123400C00FFF1234AB|";  // never read
    write_file(log, FRAME + "\r\n");
    // What the panel and the fields hold once the empty line has been through the line steps.
    struct AfterCut {
        bool seen = false;
        std::string frame_line, raw_row, hex_row;
        plotter::Frame frame;
        int32_t x_offset = -1;
        std::vector<ErrorReport> reports;
    } after;
    int end_tests = 0, reads = 0;
    runtime.before_step = [&](int step) {
        if (step == 262) {
            ++end_tests;
            // The logger writes a second line, which the end test sees...
            if (end_tests == 2) append_file(log, cut_line + "\r\n");
            if (end_tests == 3) {
                after = {true,       plotter.frame_line, text_at(29, 10, 50), text_at(30, 10, 50),
                         plotter.frame, plotter.x_offset, reports()};
                // ... and once the replay has gone on, a third one.
                append_file(log, OTHER_FRAME + "\r\n");
            }
        }
        // ... then cuts the file back to the first line before the read.
        if (step == 265 && ++reads == 2)
            std::filesystem::resize_file(dir.path() / log, FRAME.size() + 2);
    };
    next_reload();
    runtime.before_step = nullptr;

    ASSERT_TRUE(after.seen) << "the replay ended at the failed read";
    ASSERT_EQ(after.reports.size(), 1u);
    EXPECT_EQ(after.reports[0], (ErrorReport{62, 265, {}}));
    EXPECT_EQ(after.reports[0].description, "Input past end of file");
    EXPECT_EQ(after.frame_line, "");
    EXPECT_EQ(after.raw_row, "Raw" + std::string(47, ' '));
    EXPECT_EQ(after.hex_row, "Hex" + std::string(47, ' '));
    // The empty line is a PackedHex line whose fields all read 0, never complete.
    EXPECT_EQ(after.frame.frame_kind, 1);
    EXPECT_EQ(after.frame.seq, 0);
    EXPECT_EQ(after.frame.dev_sw, 0);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(after.frame.channel_value[n], 0) << "channel " << n;
    EXPECT_EQ(after.frame.frame_complete, 0);
    EXPECT_EQ(after.x_offset, 0);

    // The replay went on: the line written after the cut is read, shown and plotted.
    EXPECT_EQ(end_tests, 4);
    EXPECT_EQ(text_at(29, 10, 34), "Raw " + OTHER_FRAME);
    EXPECT_TRUE(plotted(FRAME_X, 152));
    EXPECT_TRUE(plotted(OTHER_X, 248));
    EXPECT_EQ(reports().size(), 1u);
}

enum class Change { DELETED, FOLDER, FOLDER_GONE };

TEST_F(LiveLogger, ALogThatGoesAwayIsReportedOncePerReloadAndReadAgainWhenBack) {
    struct Case {
        const char* name;
        Change change;
        int error;  // at step 260
    };
    const Case cases[] = {
        {"deleted", Change::DELETED, screen::FILE_NOT_FOUND},
        {"turned into a folder", Change::FOLDER, screen::PERMISSION_DENIED},
        {"its folder removed", Change::FOLDER_GONE, screen::PATH_NOT_FOUND},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        std::filesystem::remove_all(dir.path() / "frames.log");
        std::filesystem::remove_all(dir.path() / "logs");
        write_file("Kibplot.set", settings());
        write_file("frames.log", FRAME + "\r\n");
        next_reload();
        backend.messages.clear();

        switch (change.change) {
        case Change::DELETED: remove_file("frames.log"); break;
        case Change::FOLDER:
            remove_file("frames.log");
            std::filesystem::create_directory(dir.path() / "frames.log");
            break;
        case Change::FOLDER_GONE:
            write_file("Kibplot.set", settings("logs"));
            break;
        }
        next_reload();
        next_reload();
        EXPECT_EQ(reports(),
                  (std::vector<ErrorReport>{{change.error, 260, {}}, {change.error, 260, {}}}));
        EXPECT_FALSE(plotted(FRAME_X, 152));  // the fresh chart box, nothing replotted

        // The file comes back, replaced by one with another frame.
        std::filesystem::remove_all(dir.path() / "frames.log");
        write_file("Kibplot.set", settings());
        write_file("frames.log", OTHER_FRAME + "\r\n");
        backend.messages.clear();
        next_reload();
        EXPECT_TRUE(reports().empty());
        EXPECT_TRUE(plotted(OTHER_X, 248));
    }
}

// The logger's file with a mode that lets nobody read it, and Kibplot run by a user who is not
// its owner (root gives up its privileges for the reload): the settings beside it are read, and
// the open of the log is refused.
TEST_F(LiveLogger, AnUnreadableLogIsPermissionDenied) {
    write_file("frames.log", FRAME + "\r\n");
    ASSERT_EQ(chmod((dir.path() / "frames.log").c_str(), 0), 0);
    testing_support::let_everyone_pass(dir.path());
    const std::optional<std::string> shown = testing_support::in_unprivileged_child([&] {
        next_reload();
        return ::testing::PrintToString(reports());
    });
    ASSERT_TRUE(shown.has_value()) << "did not end in time or within its memory";
    EXPECT_EQ(*shown, ::testing::PrintToString(
                          std::vector<ErrorReport>{{screen::PERMISSION_DENIED, 260, {}}}));
}

TEST_F(LiveLogger, ASettingsFileRewrittenBetweenReloadsTakesEffectAtTheNextOne) {
    // Device 2 too.
    write_file("frames.log", FRAME + "\r\n" + "0930|01A022800400C00FFF1234AB|\r\n");
    next_reload();
    EXPECT_TRUE(plotted(FRAME_X, 152));
    write_file("Kibplot.set", settings(".", "2"));
    for (int pass = 0; pass < 99; ++pass) plotter.run_pass();
    EXPECT_TRUE(plotted(FRAME_X, 152)) << "nothing changes before the reload";
    EXPECT_EQ(plotter.setup.device_select, "1");
    plotter.run_pass();
    EXPECT_EQ(plotter.setup.device_select, "2");
    EXPECT_EQ(plotter.wanted_device, 2);
}

}  // namespace

namespace {

TEST(LiveLoggerFile, AFileCutShortAfterTheEndTestGivesError62AtTheRead) {
    testing_support::TempDir dir;
    std::filesystem::path log = dir.write("frames.log", "first\r\n");
    screen::FileTable files;
    files.open_file(log.string(), 1);
    std::string line;
    files.line_input_from_file(1, line);
    EXPECT_EQ(line, "first");
    // The logger writes more, the end test sees it, then the file is cut back.
    std::ofstream(log, std::ios::app) << "second\r\n";
    EXPECT_FALSE(files.end_of_file(1));
    std::filesystem::resize_file(log, 7);
    try {
        files.line_input_from_file(1, line);
        ADD_FAILURE() << "the read found a byte";
    } catch (const screen::StepError& error) {
        EXPECT_EQ(error.code, screen::INPUT_PAST_END_OF_FILE);
    }
    EXPECT_EQ(line, "");
    EXPECT_TRUE(files.end_of_file(1));
}

}  // namespace
