// Printed characters are drawn only when their pixels are needed. These tests replay logs that
// scroll, wrap and hold control bytes, and compare with a surface that draws every character
// at once: the pixels must be the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/screen/headless.h"
#include "plotter/plotter.h"
#include "support/surface_ops.h"
#include "support/temp_dir.h"
#include "viewer/viewer.h"

namespace {

using screen::HeadlessBackend;
using screen::Runtime;

// Lines of every kind, with lines that wrap (68 characters and more), lines over 80 characters
// that scroll twice, and the control bytes that move the cursor, clear the screen and tab.
std::string awkward_log(unsigned seed, int lines) {
    std::mt19937 random(seed);
    const std::string good[] = {
        "0930|01A021800400C00FFF1234AB|",
        "0930.pqAprqxpptppCppFFFqrstAB.",
        "0931z01A 021 800 400 C00 FFF 123 4ABz",
        "1200<0026 0033 2048 1024 3072 4095 0291 1195>",
        "2359|0FF0100FF0FF0FF0FF0FF0FF0|",
    };
    const char controls[] = {7, 9, 11, 12, 28, 29, 30, 31};
    std::string log;
    for (int i = 0; i < lines; ++i) {
        std::string line = good[random() % 5];
        switch (random() % 6) {
        case 0: line += std::string(40 + random() % 60, 'W'); break;  // wraps, scrolls
        case 1: line.insert(random() % line.size(), 1, controls[random() % 8]); break;
        case 2: line[4] = 'x'; break;  // kind 0
        case 3: line.resize(random() % 6); break;
        default: break;
        }
        // No byte 12 except now and then: it clears the screen and hides everything else.
        if (line.find('\x0c') != std::string::npos && random() % 4 != 0) line.erase(line.find('\x0c'), 1);
        log += line + "\r\n";
    }
    return log;
}

struct Pair {
    HeadlessBackend deferred_backend, immediate_backend;
    Runtime deferred{deferred_backend, {"frames.log"}};
    Runtime immediate{immediate_backend, {"frames.log"}};
    Pair() {
        immediate.surface.set_deferred_text(false);
        // Bells pause the replay; the virtual clock makes that free.
        deferred_backend.message_limit = immediate_backend.message_limit = 100000;
    }
    void expect_same(const char* when) {
        const screen::Pixels& a = deferred.surface.pixels();
        const screen::Pixels& b = immediate.surface.pixels();
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << when;
    }
};

class DeferredText : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::filesystem::path previous = std::filesystem::current_path();
    void SetUp() override {
        std::filesystem::current_path(dir.path());
        dir.write("Kibplot.set",
                  ".\nframes.log\n1\n3\nI\nSupply,1,0\nLoad,1,0\nBackup,1,0\n"
                  "A very long current channel name that wraps,1,0\nInside,1,0\nOutside,1,0\n");
        dir.write("Kibraw.set",
                  "ALL\n2.5\nSupply,1\nLoad,0\nBackup,1\nCurrent,0\nInside,1\n"
                  "A name so long that it does not fit in the rest of its legend row at all,1\n");
    }
    void TearDown() override { std::filesystem::current_path(previous); }
};

TEST_F(DeferredText, KibplotReplaysGiveTheSamePixels) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        dir.write("frames.log", awkward_log(seed, 400));
        Pair pair;
        plotter::Plotter a(pair.deferred), b(pair.immediate);
        a.start_up();
        b.start_up();
        a.run_pass();
        b.run_pass();
        pair.expect_same("after the first reload");
        // A second reload draws the static screen over what the first replay left.
        for (int pass = 0; pass < 100; ++pass) a.run_pass(), b.run_pass();
        pair.expect_same("after the second reload");
    }
}

TEST_F(DeferredText, KibrawReplaysGiveTheSamePixels) {
    for (unsigned seed : {4u, 5u}) {
        SCOPED_TRACE(seed);
        dir.write("frames.log", awkward_log(seed, 400));
        Pair pair;
        viewer::Viewer a(pair.deferred), b(pair.immediate);
        a.start_up();
        b.start_up();
        a.run_pass();
        b.run_pass();
        pair.expect_same("after the first reload");
    }
}

TEST_F(DeferredText, ReadingPixelsMidwayChangesNothing) {
    // The presenter may copy the surface at any moment, which draws the pending cells early.
    dir.write("frames.log", awkward_log(9, 200));
    Pair pair;
    plotter::Plotter a(pair.deferred), b(pair.immediate);
    a.start_up();
    b.start_up();
    int lines = 0;
    pair.deferred_backend.on_wait = [&](double) {
        if (++lines % 7 == 0) (void)pair.deferred.surface.pixels();
    };
    a.run_pass();
    b.run_pass();
    pair.expect_same("with copies taken midway");
}

TEST(DeferredSurface, RandomCallsGiveTheSamePixelsAsDrawingAtOnce) {
    // Prints, scrolls, lines, boxes, pixels, rings and dots in random order, with nothing read
    // in between: every drawing call must first draw the pending cells under what it covers.
    std::mt19937 random(12);
    std::vector<uint8_t> bytes(4000);
    for (int sequence = 0; sequence < 300; ++sequence) {
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        HeadlessBackend backend;
        auto deferred = std::make_unique<screen::Surface>(backend);
        auto immediate = std::make_unique<screen::Surface>(backend);
        deferred->set_screen_mode();
        immediate->set_screen_mode();
        immediate->set_deferred_text(false);
        testing_support::ByteSource source(bytes.data(), bytes.size());
        int calls = 0;
        while (testing_support::run_surface_call(source, *deferred, *immediate)) ++calls;
        ASSERT_EQ(testing_support::differing_pixels(*deferred, *immediate), 0u)
            << "sequence " << sequence << " of " << calls << " calls";
        EXPECT_EQ(deferred->cursor_row(), immediate->cursor_row());
        EXPECT_EQ(deferred->cursor_column(), immediate->cursor_column());
    }
}

// A walk over every pixel of these lines would outlast the test's time limit many times over:
// only the part on the surface is walked, and it is drawn as the whole line would draw it.
TEST(FarLines, AnEndFarOffTheSurfaceDrawsOnlyThePartOnTheSurface) {
    HeadlessBackend backend;
    screen::Surface surface(backend);
    // Within the surface's columns the first line lies a hair above row 100 (by 1e-8 at
    // x = 0): all of its pixels there are on that row, up to its end at (100, 100).
    surface.draw_line(-1e12, 0, 100, 100, 5, screen::LineKind::LINE);
    // The second crosses row 0 at x = -2.9e13 and never comes near the surface.
    surface.draw_line(1e14, -3e13, -2e14, 4e13, 6, screen::LineKind::LINE);
    for (int y = 0; y < screen::SCREEN_HEIGHT; ++y)
        for (int x = 0; x < screen::SCREEN_WIDTH; ++x)
            ASSERT_EQ(surface.pixel(x, y), y == 100 && x <= 100 ? 5 : 0) << x << ", " << y;
}

}  // namespace
