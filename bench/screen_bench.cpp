// Speed of the two things every FrameLog line costs on the screen: the latest-frame panel's
// prints and the six dots with their rings.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/screen/headless.h"
#include "platform/screen/surface.h"

namespace {

using screen::HeadlessBackend;
using screen::Surface;

std::unique_ptr<Surface> make_surface(HeadlessBackend& backend) {
    auto surface = std::make_unique<Surface>(backend);
    surface->set_screen_mode();
    return surface;
}

// Lines of the four kinds as the logger writes them, 30 to 45 characters; in the second the
// digits are shifted up by 64 codes.
const std::string LINES[] = {
    "0930|01A0210FF3C8200400C0E1F0|",
    "1015.pqAprqpFFsCxrpptppCpEqFp.",
    "1102z01A 021 0FF 3C8 200 400 C0E 1F0 z",
    "1230<0026 0033 0255 0968 0512 1024 3086 0496>",
};

void print(Surface& s, int row, int column, std::string_view text, bool wrap, int64_t& characters) {
    s.locate_cursor(row, column);
    if (wrap) s.wrap_before_print(text);
    s.print_string(text);
    characters += int64_t(text.size());
}

// One line's worth of the latest-frame panel: the raw and unshifted line after their 50
// blanks, the six channel read-outs and the Seq, Dev, Sw and Time read-outs, all at their
// fixed places.
void print_panel(Surface& s, const std::string& line, int64_t& characters) {
    static const std::string BLANKS(50, ' ');
    s.set_color(4);
    print(s, 28, 10, "Latest frame:", true, characters);
    s.set_color(7);
    print(s, 29, 10, BLANKS, true, characters);
    print(s, 29, 10, "Raw ", true, characters);
    s.wrap_before_print(line);
    s.print_string(line);
    characters += int64_t(line.size());
    const int colours[] = {2, 12, 7, 13, 1, 3};
    const char* readouts[] = {"12.34 V  ", " 0.13 V  ", "-0.13 V  ",
                              " 1.50 A  ", "55.00 C  ", " 0.01 C  "};
    for (int n = 0; n < 6; ++n) {
        s.set_color(colours[n]);
        print(s, 23 + n % 3, n < 3 ? 28 : 61, readouts[n], false, characters);
    }
    s.set_color(7);
    print(s, 30, 10, BLANKS, true, characters);
    print(s, 30, 10, "Hex ", true, characters);
    s.wrap_before_print(line);
    s.print_string(line);
    characters += int64_t(line.size());
    print(s, 23, 69, "Seq   255 ", false, characters);
    print(s, 24, 69, "Dev     3", false, characters);
    print(s, 25, 69, "Sw     18", false, characters);
    print(s, 26, 69, "Time " + line.substr(0, 4), true, characters);
    s.set_color(4);
}

void BM_PanelPrint(benchmark::State& state) {
    HeadlessBackend backend;
    auto surface = make_surface(backend);
    int64_t characters = 0, lines = 0;
    for (auto _ : state) {
        print_panel(*surface, LINES[lines % 4], characters);
        ++lines;
    }
    benchmark::DoNotOptimize(surface->pixels().data());
    state.SetItemsProcessed(characters);
    state.counters["chars_per_line"] = double(characters) / double(lines);
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PanelPrint);

// One long print at a fixed place: the glyph blit alone, without cursor placing.
void BM_PrintRow(benchmark::State& state) {
    HeadlessBackend backend;
    auto surface = make_surface(backend);
    std::string row;
    for (int i = 0; i < 79; ++i) row += char(' ' + i % 95);
    int64_t characters = 0;
    for (auto _ : state) {
        surface->locate_cursor(5, 1);
        surface->print_string(row);
        characters += int64_t(row.size());
    }
    benchmark::DoNotOptimize(surface->pixels().data());
    state.SetItemsProcessed(characters);
}
BENCHMARK(BM_PrintRow);

// A chart dot as the plot draws it with a dot radius of 3: the centre pixel and the rings of
// radius 3, 1 and 2, at times across the day and heights across the chart.
void BM_DotWithRings(benchmark::State& state) {
    HeadlessBackend backend;
    auto surface = make_surface(backend);
    int64_t dots = 0;
    for (auto _ : state) {
        const double x = 35 + double(dots % 577);
        const double y = 280 - double((dots * 37) % 4400) / 16;
        const int colour = int(dots % 6) + 1;
        surface->set_pixel(x, y, colour);
        surface->draw_circle(x, y, 3, colour);
        surface->draw_circle(x, y, 1, colour);
        surface->draw_circle(x, y, 2, colour);
        ++dots;
    }
    benchmark::DoNotOptimize(surface->pixels().data());
    state.SetItemsProcessed(dots);
}
BENCHMARK(BM_DotWithRings);

// A ring far larger than the surface costs only what lands on it.
void BM_HugeRing(benchmark::State& state) {
    HeadlessBackend backend;
    auto surface = make_surface(backend);
    for (auto _ : state) surface->draw_circle(320, 1e9 + 240, 1e9, 9);
    benchmark::DoNotOptimize(surface->pixels().data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HugeRing);

}  // namespace

BENCHMARK_MAIN();
