// Tests of the hand-over of the surface between a routine's thread and a presenter's thread:
// what the routine drew before it blocked is shown while it stays blocked (in a file
// operation, a wait, a message or a command), a busy routine answers a request at its next
// drawing call, the presenter never waits, and every picture holds whole drawing calls.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/screen/errors.h"
#include "platform/screen/font.h"
#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace screen {
namespace {

using namespace std::chrono_literals;

// Generous: the routine's thread only has to reach the point where it stalls.
constexpr auto REACH_LIMIT = 30s;

// The stages of a routine's run that the routine and the test wait for in turn, each wait
// bounded, so that a test that fails midway does not hang.
class Stages {
public:
    bool wait_for(int wanted) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, REACH_LIMIT, [&] { return stage_ >= wanted; });
    }
    void advance(int to) {
        std::lock_guard lock(mutex_);
        stage_ = to;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int stage_ = 0;
};

// A place where the routine's thread stops until the test lets it go on.
class Gate {
public:
    // On the routine's thread: says it has arrived, then waits to be let through.
    void stop_here() {
        stages_.advance(ARRIVED);
        stages_.wait_for(OPENED);
    }
    // On the test's thread.
    bool wait_for_arrival() { return stages_.wait_for(ARRIVED); }
    void open() { stages_.advance(OPENED); }

private:
    static constexpr int ARRIVED = 1, OPENED = 2;
    Stages stages_;
};

// A headless backend whose waits, messages and commands can stop at a gate.
class StallingBackend : public HeadlessBackend {
public:
    Gate* gate = nullptr;

    void wait(double seconds) override {
        stop();
        HeadlessBackend::wait(seconds);
    }
    bool show_message(MessageKind kind, const std::string& caption,
                      const std::string& text) override {
        stop();
        return HeadlessBackend::show_message(kind, caption, text);
    }
    void wait_for_key() override { stop(); }
    void run_command(const std::string& command_line) override {
        stop();
        HeadlessBackend::run_command(command_line);
    }

private:
    void stop() {
        if (Gate* g = std::exchange(gate, nullptr)) g->stop_here();
    }
};

// A picture as the presenter takes it.
struct Shown {
    std::unique_ptr<Pixels> pixels = std::make_unique<Pixels>();
    std::array<Rgb, ATTRIBUTE_COUNT> palette{};
    uint64_t generation = 0;
    bool take(const Surface& surface) { return surface.take_picture(pixels, palette, generation); }
};

// A screen as a routine draws it before it blocks: a changed palette entry, a box and text
// that is still pending as cells when the routine stops.
void draw_static_screen(Surface& surface) {
    surface.set_screen_mode();
    surface.set_palette_entry(1, 0x2A0015);
    surface.draw_line(10, 40, 629, 300, 1, LineKind::BOX);
    surface.set_color(14);
    surface.print_text(3, 5, false, "The static screen, drawn before the open");
}

// The same screen on a surface of the test's own, every character drawn at once.
struct Expected {
    HeadlessBackend backend;
    Surface surface{backend};
    Expected() {
        surface.set_deferred_text(false);
        draw_static_screen(surface);
    }
};

void expect_shows_static_screen(const Shown& shown) {
    Expected expected;
    EXPECT_TRUE(*shown.pixels == expected.surface.pixels()) << "the picture is not the surface";
    EXPECT_EQ(shown.palette[1], expected.surface.rgb(1));
}

// ---- A routine blocked in a file operation ------------------------------------------------

struct FileCase {
    const char* name;
    FileOperation stalled;
    // Runs on the routine's thread with "log.txt" open on number 1 and read to its end; the
    // operation under test is the first of its kind it makes.
    std::function<void(FileTable&, const std::string&)> act;
};

const FileCase FILE_CASES[] = {
    {"open", FileOperation::OPEN,
     [](FileTable& files, const std::string& path) { files.open_file(path, 2); }},
    {"read", FileOperation::READ,
     [](FileTable& files, const std::string& path) {
         // The logger appends a line; the next line input reads it from the file.
         std::ofstream(path, std::ios::binary | std::ios::app) << "0931|01A021800400C00FFF1234AB|\r\n";
         std::string line;
         files.line_input_from_file(1, line);
     }},
    {"size test", FileOperation::SIZE_TEST,
     [](FileTable& files, const std::string&) { files.end_of_file(1); }},
    {"close", FileOperation::CLOSE, [](FileTable& files, const std::string&) { files.close_file(1); }},
};

TEST(HandOverTest, WhatWasDrawnIsShownWhileAFileOperationBlocks) {
    testing_support::TempDir dir;
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("log.txt", "0930|01A021800400C00FFF1234AB|\r\n").string();
        HeadlessBackend backend;
        Runtime runtime(backend);
        Gate gate;
        std::atomic<bool> armed{false};
        runtime.files.hooks.stall = [&](FileOperation operation) {
            if (operation == c.stalled && armed.exchange(false)) gate.stop_here();
        };
        std::thread routine([&] {
            runtime.files.open_file(path, 1);
            std::string line;
            runtime.files.line_input_from_file(1, line);
            draw_static_screen(runtime.surface);
            armed = true;
            c.act(runtime.files, path);
            runtime.surface.hand_over();  // the thread ends; another may draw next
        });
        ASSERT_TRUE(gate.wait_for_arrival()) << "the routine never reached the operation";
        // The first try takes the picture: the routine handed the surface over before it
        // blocked, and nothing else will hand it over while it stays blocked.
        Shown shown;
        EXPECT_TRUE(shown.take(runtime.surface));
        expect_shows_static_screen(shown);
        gate.open();
        routine.join();
    }
}

// ---- A routine stopped in a wait, a message or a command -----------------------------------

struct StopCase {
    const char* name;
    std::function<void(Runtime&)> act;
    // What the routine draws of its own before it stops; nothing for most.
    std::function<void(Surface&)> drawn_first;
};

void end_prompt(Surface& surface) {
    surface.locate_cursor(TEXT_ROWS - 1, 1);
    surface.print_string(std::string(TEXT_COLUMNS, ' '));
    surface.locate_cursor(TEXT_ROWS, 1);
    surface.print_string("Press any key to continue");
}

const StopCase STOP_CASES[] = {
    {"a wait", [](Runtime& rt) { rt.delay_seconds(1); }, nullptr},
    {"the bell's pause", [](Runtime& rt) { rt.surface.print_string("\a"); }, nullptr},
    {"an error message", [](Runtime& rt) { rt.report_error(154, FILE_NOT_FOUND); }, nullptr},
    {"a command", [](Runtime& rt) { rt.run_shell_command("start KibHelp.htm"); }, nullptr},
    {"the end step's key", [](Runtime& rt) { rt.end_program(); }, end_prompt},
};

TEST(HandOverTest, WhatWasDrawnIsShownWhileTheRoutineWaits) {
    for (const StopCase& c : STOP_CASES) {
        SCOPED_TRACE(c.name);
        StallingBackend backend;
        Runtime runtime(backend);
        Gate gate;
        Expected after;  // what the screen shows once the routine is stopped
        std::thread routine([&] {
            draw_static_screen(runtime.surface);
            backend.gate = &gate;
            try {
                c.act(runtime);
            } catch (const ProgramEnded&) {
            }
            runtime.surface.hand_over();
        });
        ASSERT_TRUE(gate.wait_for_arrival()) << "the routine never stopped";
        if (c.drawn_first) c.drawn_first(after.surface);
        Shown shown;
        EXPECT_TRUE(shown.take(runtime.surface));
        EXPECT_TRUE(*shown.pixels == after.surface.pixels()) << "the picture is not the surface";
        gate.open();
        routine.join();
    }
}

// ---- A routine that keeps drawing --------------------------------------------------------

TEST(HandOverTest, ABusyRoutineOffersAPictureAtItsNextDrawingCall) {
    HeadlessBackend backend;
    Surface surface(backend);
    Stages stages;  // 1: the routine drew and now keeps the surface; 2: the test asked
    std::thread routine([&] {
        draw_static_screen(surface);
        stages.advance(1);
        // Busy with something that draws nothing and never hands the surface over.
        stages.wait_for(2);
        // The next drawing call answers the request with the screen as it was before it.
        surface.draw_line(0, 0, 639, 479, 4, LineKind::FILLED_BOX);
        stages.advance(3);
        stages.wait_for(4);
        surface.hand_over();
    });
    ASSERT_TRUE(stages.wait_for(1));
    Shown shown;
    // The routine keeps the surface: nothing to take, and the presenter does not wait.
    EXPECT_FALSE(shown.take(surface));
    EXPECT_EQ(shown.generation, 0u);
    stages.advance(2);
    ASSERT_TRUE(stages.wait_for(3));
    EXPECT_TRUE(shown.take(surface));
    expect_shows_static_screen(shown);
    // The filled box came after the offer: it is a change the presenter has yet to see.
    EXPECT_NE(shown.generation, surface.generation());
    stages.advance(4);
    routine.join();
    EXPECT_TRUE(shown.take(surface));
    EXPECT_EQ(shown.generation, surface.generation());
    for (int y : {0, 100, 479}) EXPECT_EQ((*shown.pixels)[static_cast<size_t>(y) * SCREEN_WIDTH], 4);
}

// The presenter's take never waits for the routine, not even while the routine is writing the
// very picture it offers: the routine is held inside its offer, and a presenter's take from
// another thread returns at once with what it already has.
TEST(HandOverTest, ThePresenterDoesNotWaitForAnOfferBeingWritten) {
    // Generous: the presenter's thread only has to start and return.
    constexpr auto RETURN_LIMIT = 10s;
    HeadlessBackend backend;
    Surface surface(backend);
    Gate offering;
    std::atomic<bool> hold{true};
    surface.while_offering = [&] {
        if (hold.exchange(false)) offering.stop_here();
    };
    Stages stages;  // 1: the routine drew and keeps the surface; 2: the test asked
    std::thread routine([&] {
        draw_static_screen(surface);
        stages.advance(1);
        stages.wait_for(2);
        surface.set_color(3);  // answers the request: the offer, held inside
        stages.advance(3);
        stages.wait_for(4);
        surface.hand_over();
    });
    ASSERT_TRUE(stages.wait_for(1));
    Shown shown;
    EXPECT_FALSE(shown.take(surface));  // the routine keeps the surface: a request
    stages.advance(2);
    ASSERT_TRUE(offering.wait_for_arrival()) << "the routine never offered a picture";
    std::promise<bool> taken;
    std::future<bool> result = taken.get_future();
    std::thread presenter([&] { taken.set_value(shown.take(surface)); });
    const bool returned = result.wait_for(RETURN_LIMIT) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the presenter waited for the offer being written";
    offering.open();
    presenter.join();
    if (returned) {
        // Nothing was shown before, so there is nothing newer to show yet.
        EXPECT_FALSE(result.get());
        EXPECT_EQ(shown.generation, 0u);
    }
    // Once written, the offer is the picture of the surface as the routine left it.
    ASSERT_TRUE(stages.wait_for(3));
    EXPECT_TRUE(shown.take(surface));
    expect_shows_static_screen(shown);
    stages.advance(4);
    routine.join();
}

// Every picture the presenter takes, whichever way it came, holds whole drawing calls: each
// frame of this routine is one filled box over the whole surface and one printed row of full
// blocks, each in one colour, so a torn call or a pending character left out shows as a
// picture whose box or text row is not of one colour.
TEST(HandOverTest, PicturesHoldWholeDrawingCalls) {
    constexpr uint8_t FULL_BLOCK = 219;
    for (int y = 0; y < CELL_HEIGHT; ++y) ASSERT_EQ(FONT_GLYPHS[FULL_BLOCK][y], 0xFF);
    testing_support::TempDir dir;
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "0930|01A021800400C00FFF1234AB|\r\n";
    const std::string path = dir.write("log.txt", lines).string();

    HeadlessBackend backend;
    Runtime runtime(backend);
    std::atomic<bool> enough{false};
    std::thread routine([&] {
        const std::string blocks(TEXT_COLUMNS, static_cast<char>(FULL_BLOCK));
        std::string line;
        for (int frame = 0; !enough.load(std::memory_order_relaxed); ++frame) {
            // File operations and waits hand the surface over now and then, so the presenter
            // takes some pictures itself and is offered the others.
            if (frame % 50 == 0) runtime.files.open_file(path, 1);
            const int colour = frame % 15 + 1;
            runtime.surface.draw_line(0, 0, 639, 479, colour, LineKind::FILLED_BOX);
            runtime.surface.set_color(16 - colour);
            runtime.surface.print_text(30, 1, false, blocks);
            runtime.files.line_input_from_file(1, line);
            if (frame % 50 == 49) runtime.files.close_file(1);
            if (frame % 500 == 499) runtime.delay_seconds(0.1);
        }
        runtime.files.close_all();
        runtime.surface.hand_over();
    });
    Shown shown;
    int pictures = 0, with_text = 0;
    const auto give_up = std::chrono::steady_clock::now() + REACH_LIMIT;
    while (pictures < 200 && std::chrono::steady_clock::now() < give_up) {
        if (!shown.take(runtime.surface)) {
            std::this_thread::yield();
            continue;
        }
        ++pictures;
        const Pixels& p = *shown.pixels;
        const size_t text_top = static_cast<size_t>(TEXT_ROWS - 1) * CELL_HEIGHT * SCREEN_WIDTH;
        const uint8_t box = p[0], text = p[text_top];
        int box_wrong = 0, text_wrong = 0;
        for (size_t i = 0; i < text_top; ++i) box_wrong += p[i] != box;
        for (size_t i = text_top; i < p.size(); ++i) text_wrong += p[i] != text;
        if (box_wrong != 0 || text_wrong != 0) {
            ADD_FAILURE() << "picture " << pictures << ": " << box_wrong << " box pixels not in "
                          << int(box) << ", " << text_wrong << " text row pixels not in "
                          << int(text);
            break;
        }
        with_text += text != box;
    }
    enough = true;
    routine.join();
    EXPECT_GE(pictures, 200) << "the presenter took too few pictures of a busy routine";
    // Most pictures come after the print: its characters, pending as cells, are drawn in them.
    EXPECT_GT(with_text, 0);
}

// ---- Pause: the routine suspended where it next checks --------------------------------

struct CheckCase {
    const char* name;
    std::function<void(Runtime&, const std::string&)> step;  // one turn of the routine's loop
};

const CheckCase CHECK_CASES[] = {
    {"drawing calls", [](Runtime& rt, const std::string&) { rt.surface.print_text(1, 1, false, "x"); }},
    {"steps", [](Runtime& rt, const std::string&) { rt.step(150, [] {}); }},
    {"waits", [](Runtime& rt, const std::string&) { rt.delay_seconds(0.1); }},
    {"file operations",
     [](Runtime& rt, const std::string& path) {
         rt.files.open_file(path, 1);
         rt.files.close_file(1);
     }},
};

TEST(SuspensionTest, TheRoutineStopsAtItsNextCheckWithTheSurfaceHandedOver) {
    testing_support::TempDir dir;
    const std::string path = dir.write("log.txt", "0930|01A021800400C00FFF1234AB|\r\n").string();
    for (const CheckCase& c : CHECK_CASES) {
        SCOPED_TRACE(c.name);
        HeadlessBackend backend;
        Runtime runtime(backend);
        std::atomic<long> turns{0};
        std::atomic<bool> done{false};
        std::thread routine([&] {
            draw_static_screen(runtime.surface);
            while (!done) {
                c.step(runtime, path);
                ++turns;
            }
            runtime.surface.hand_over();
        });
        auto turns_pass = [&](long count) {
            const auto give_up = std::chrono::steady_clock::now() + REACH_LIMIT;
            while (turns < count && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(1ms);
            return turns >= count;
        };
        ASSERT_TRUE(turns_pass(10));
        runtime.suspend();
        // Within a turn the routine meets a check and stays there.
        std::this_thread::sleep_for(200ms);
        const long stopped_at = turns;
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(turns, stopped_at) << "the routine went on while suspended";
        // It waits with the surface handed over: the window goes on being presented.
        Shown shown;
        EXPECT_TRUE(shown.take(runtime.surface));
        runtime.resume();
        EXPECT_TRUE(turns_pass(stopped_at + 10)) << "the routine did not go on after the key";
        done = true;
        routine.join();
    }
}

}  // namespace
}  // namespace screen
