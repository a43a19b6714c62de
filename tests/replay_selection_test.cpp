// Both programs read their device selection once a replay, not once a line: a replay of many
// lines with a selection a million characters long costs about what the same replay with its
// short form costs, and draws the same picture. The costs are compared with each other, never
// with a fixed time, and with a bound a busy machine stays far below: read once a line, the
// long selection costs thousands of times more.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/frame_line.h"
#include "plotter/plotter.h"
#include "support/viewer_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::packed_hex_line;

constexpr int LINE_COUNT = 20'000;
// A selection of a million characters that names device 1, as "1" does.
const std::string LONG_ONE = std::string(999'999, '0') + "1";
// How many times the short replay, and the one read of the long selection, the long replay may
// take; and how many tries a run that a busy machine slowed down gets.
constexpr int SLACK = 20;
constexpr int TRIES = 3;

// Frames of devices 0, 1 and 2 in turn, a minute apart round the day, with counts that differ
// from line to line, so that each device draws a picture of its own.
std::string frame_log() {
    std::string log;
    for (int i = 0; i < LINE_COUNT; ++i) {
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d", i / 60 % 24, i % 60);
        const int count = (i * 37) % 4096;
        log += packed_hex_line(time, i, i % 3,
                               {count, 4095 - count, count / 2, 2048, (count * 7) % 4096, 300});
        log += "\r\n";
    }
    return log;
}

// A program as the test drives it: its settings file with a given selection, the reading of
// that file with the static screen, and the replay.
struct Program {
    const char* settings_name;
    std::function<std::string(const std::string& select)> settings;
    std::function<void()> read_settings;
    std::function<void()> replay;
};

// Thrown from the step observer to stop a replay that has taken too long.
struct TooLong {};

class ReplaySelectionTest : public testing_support::ViewerFixture {
protected:
    struct Run {
        std::optional<Clock::duration> took;  // none: stopped at the limit
        std::vector<uint8_t> picture;
    };

    // One replay with the selection `select`, stopped once it has run for `limit`.
    Run replay(const Program& program, const std::string& select,
               Clock::duration limit = std::chrono::minutes(10)) {
        write_file(program.settings_name, program.settings(select));
        backend.messages.clear();
        program.read_settings();
        const Clock::time_point start = Clock::now();
        // The observer is set for every run, short or long, so that all run the same steps.
        runtime().before_step = [&](int) {
            if (Clock::now() - start > limit) throw TooLong{};
        };
        Run run;
        try {
            program.replay();
            run.took = Clock::now() - start;
        } catch (const TooLong&) {
        }
        runtime().before_step = nullptr;
        runtime().files.close_file(1);
        EXPECT_TRUE(backend.messages.empty()) << "selection of " << select.size() << " characters";
        for (int y = 0; y < screen::SCREEN_HEIGHT; ++y)
            for (int x = 0; x < screen::SCREEN_WIDTH; ++x) run.picture.push_back(pixel(x, y));
        return run;
    }

    void expect_read_once(const Program& program) {
        write_file("log.txt", frame_log());
        // The short form twice, the first run warming the caches; the slower is the yardstick.
        const Run first = replay(program, "1");
        const Run second = replay(program, "1");
        ASSERT_TRUE(first.took && second.took);
        ASSERT_EQ(first.picture, second.picture);
        const Clock::duration short_time = std::max(*first.took, *second.took);
        // The selection decides the picture: device 2's frames draw another.
        ASSERT_NE(replay(program, "2").picture, first.picture);

        const Clock::time_point read_start = Clock::now();
        const common::DeviceSelection read = common::read_device_selection(LONG_ONE);
        const Clock::duration read_time = Clock::now() - read_start;
        ASSERT_EQ(read.device, 1);
        ASSERT_FALSE(read.overflow);

        const Clock::duration limit = SLACK * (short_time + read_time);
        std::optional<Run> long_run;
        for (int i = 0; i < TRIES && !long_run; ++i) {
            Run run = replay(program, LONG_ONE, limit);
            if (run.took) long_run = std::move(run);
        }
        using std::chrono::duration_cast;
        using std::chrono::microseconds;
        ASSERT_TRUE(long_run) << TRIES << " replays with the long selection each ran over "
                              << duration_cast<microseconds>(limit).count() << " us; with \"1\" "
                              << duration_cast<microseconds>(short_time).count()
                              << " us, one read of the long selection "
                              << duration_cast<microseconds>(read_time).count() << " us";
        EXPECT_EQ(long_run->picture, first.picture) << "the long selection chose another device";
    }
};

TEST_F(ReplaySelectionTest, KibplotReadsALongSelectionOnceAReplay) {
    plotter::Plotter kibplot(runtime());
    kibplot.start_up();
    expect_read_once({"Kibplot.set",
                      [](const std::string& select) {
                          return ".\r\nlog.txt\r\n" + select +
                                 "\r\n0\r\nI\r\nA,1,0\r\nB,1,0\r\nC,1,0\r\nD,1,0\r\nE,1,0\r\n"
                                 "F,1,0\r\n";
                      },
                      [&] {
                          kibplot.read_setup_file();
                          kibplot.draw_static_screen();
                      },
                      [&] { kibplot.replay_frame_log(); }});
}

TEST_F(ReplaySelectionTest, KibrawReadsALongSelectionOnceAReplay) {
    viewer().start_up();
    expect_read_once({"Kibraw.set",
                      [](const std::string& select) {
                          return select + "\r\n0\r\nA,1\r\nB,0\r\nC,0\r\nD,0\r\nE,1\r\nF,0\r\n";
                      },
                      [&] {
                          viewer().read_viewer_setup_file();
                          viewer().draw_viewer_static_screen();
                      },
                      [&] { viewer().replay_frame_log(); }});
}

}  // namespace
