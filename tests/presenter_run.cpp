// A headless run of the exchange between the window's two threads: Kibplot's routine on a
// thread of its own and the window's presenter on the test's thread, taking pictures as the
// window's ticks do (with no display and no GL). The routine replays a long FrameLog, or
// blocks for ever in the FrameLog's open; the presenter never waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/screen/errors.h"
#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"
#include "platform/window/glut/presenter.h"
#include "plotter/plotter.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::read_text;

constexpr auto LIMIT = 120s;  // a replay under ThreadSanitizer on a busy machine is slow

class PresenterRun : public ::testing::Test {
protected:
    PresenterRun() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        dir.write("Kibplot.set", ".\r\nframes.log\r\n5\r\n2\r\nI\r\nSupply,1,0\r\nLoad,1,0\r\n"
                                 "Backup,1,0\r\nCurrent,1,0\r\nInside,1,0\r\nOutside,1,0\r\n");
    }
    ~PresenterRun() override { std::filesystem::current_path(previous_); }

    // Kibplot's routine until the first wait past `seconds` of its own time, on its own thread.
    void start_routine(double seconds) {
        backend.stop_at = seconds;
        routine = std::thread([this] {
            plotter::Plotter plotter(runtime, {});
            try {
                plotter.run_plotter();
            } catch (const screen::ProgramEnded&) {
            }
            runtime.surface.hand_over();
            ended = true;
        });
    }

    testing_support::TempDir dir;
    std::filesystem::path previous_;
    screen::HeadlessBackend backend;
    screen::Runtime runtime{backend};
    window::Presenter presenter;  // never started: no GL
    std::thread routine;
    std::atomic<bool> ended{false};
};

TEST_F(PresenterRun, TheLatestFrameMovesOnDuringALongReplay) {
    const std::string log = (dir.path() / "frames.log").string();
    const std::string command = std::string(FRAMEGEN_PATH) +
                                " --device 5 --lines 20000 --output '" + log + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Dots of radius 200 make the replay last about half a second, long enough for a busy
    // machine to show several of its lines; small ones would be drawn in a few milliseconds.
    dir.write("Kibplot.set", ".\r\nframes.log\r\n5\r\n200\r\nI\r\nSupply,1,0\r\nLoad,1,0\r\n"
                             "Backup,1,0\r\nCurrent,1,0\r\nInside,1,0\r\nOutside,1,0\r\n");
    start_routine(5);  // the start-up wait and the first reload only
    std::set<std::string> raw_lines;
    const auto give_up = std::chrono::steady_clock::now() + LIMIT;
    while (!ended && std::chrono::steady_clock::now() < give_up) {
        if (presenter.take(runtime.surface)) {
            const std::string raw = read_text(presenter.shown(), 29, 10, 4);
            if (raw == "Raw ") raw_lines.insert(read_text(presenter.shown(), 29, 14, 30));
        }
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(ended) << "the routine did not reach its stop";
    routine.join();
    // One line shown only at the replay's end would be one; the panel moved on meanwhile.
    EXPECT_GE(raw_lines.size(), 3u);
}

TEST_F(PresenterRun, TheStaticScreenIsShownWhileTheFrameLogsOpenBlocks) {
    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false, closed = false;
    int opens = 0;
    // The settings file is the reload's first open, the FrameLog its second: that one stands
    // for a file system that never answers, until the window is closed.
    runtime.files.hooks.stall = [&](screen::FileOperation operation) {
        if (operation != screen::FileOperation::OPEN || ++opens != 2) return;
        std::unique_lock lock(mutex);
        blocked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return closed; });
        throw screen::ProgramEnded{0};
    };
    start_routine(1e9);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, LIMIT, [&] { return blocked; }));
    }
    // The first tick after the routine blocked shows what it drew before the open.
    EXPECT_TRUE(presenter.take(runtime.surface));
    EXPECT_EQ(read_text(presenter.shown(), 26, 12, 16), "File: frames.log");
    // Nothing changes while it stays blocked, and asking again does not wait either.
    EXPECT_FALSE(presenter.take(runtime.surface));
    {
        std::lock_guard lock(mutex);
        closed = true;
        changed.notify_all();
    }
    routine.join();
}

}  // namespace
