// One whole reload (settings, static screen, replay of the whole FrameLog) of each program on
// the headless backend, beside the floor: reading the same file and splitting it into lines.
// The FrameLogs are written once by framegen into build/bench-logs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>

#include "platform/screen/files.h"
#include "platform/screen/headless.h"
#include "plotter/plotter.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;

const fs::path LOGS = fs::path(BENCH_LOG_DIR);

// 16 devices, all four kinds at random, a switch code now and then, and some kind-0 and short
// lines; or (`in_turn`) the 16 devices with the four kinds in turn and switch codes, as a
// logger of four kinds of device writes them.
const fs::path& frame_log(int64_t lines, bool in_turn = false) {
    static std::map<std::pair<int64_t, bool>, fs::path> made;
    auto found = made.find({lines, in_turn});
    if (found != made.end()) return found->second;
    fs::create_directories(LOGS);
    fs::path log = LOGS / ((in_turn ? "turns-" : "frames-") + std::to_string(lines) + ".log");
    if (!fs::exists(log)) {
        std::string command = std::string(FRAMEGEN_PATH) + " --devices 0-15 --lines " +
                              std::to_string(lines) + " --step 16 --switch-every 101" +
                              (in_turn ? " --cycle" : " --bad-every 53 --bad-kinds marker,short") +
                              " --seed 3 --line-end crlf" + " --output " + log.string() +
                              ".part && mv " + log.string() + ".part " + log.string();
        if (std::system(command.c_str()) != 0) std::abort();
    }
    return made[{lines, in_turn}] = log;
}

void write_settings(const fs::path& log) {
    std::ofstream(LOGS / "Kibplot.set")
        << ".\n" << log.filename().string() << "\n5\n2\nI\nSupply,1,0\nLogic,1,0\nCore,1,0\n"
        << "Current,1,0\nInside,1,0\nOutside,1,0\n";
    std::ofstream(LOGS / "Kibraw.set") << "ALL\n2\nSupply,0\nLogic,1\nCore,0\nCurrent,0\n"
                                       << "Inside,1\nOutside,0\n";
}

void report(benchmark::State& state, int64_t lines) {
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = static_cast<double>(lines);
}

// Times the reloads of a program started up on `runtime`, each with its FrameLog closed as the
// pass does; a message during them spoils the figure.
template <typename Program>
void time_reloads(benchmark::State& state, const screen::HeadlessBackend& backend,
                  screen::Runtime& runtime, Program& program) {
    program.start_up();
    for (auto _ : state) {
        program.reload();
        runtime.files.close_file(1);
        benchmark::DoNotOptimize(runtime.surface.pixels().data());
    }
    if (!backend.messages.empty()) state.SkipWithError(backend.messages[0].text.c_str());
}

void BM_KibplotReload(benchmark::State& state) {
    const fs::path& log = frame_log(state.range(0), state.range(1) != 0);
    write_settings(log);
    fs::current_path(LOGS);
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend);
    plotter::Plotter plotter(runtime);
    time_reloads(state, backend, runtime, plotter);
    report(state, state.range(0));
}

void BM_KibrawReload(benchmark::State& state) {
    const fs::path& log = frame_log(state.range(0), state.range(1) != 0);
    write_settings(log);
    fs::current_path(LOGS);
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend, {log.filename().string()});
    viewer::Viewer viewer(runtime);
    time_reloads(state, backend, runtime, viewer);
    report(state, state.range(0));
}

// The floor: the same file opened, read to its end and split into lines, nothing else.
void BM_ReadLinesFloor(benchmark::State& state) {
    const fs::path& log = frame_log(state.range(0), state.range(1) != 0);
    screen::FileTable files;
    std::string line;
    for (auto _ : state) {
        files.open_file(log.string(), 1);
        while (!files.end_of_file(1)) files.line_input_from_file(1, line);
        files.close_file(1);
        benchmark::DoNotOptimize(line.data());
    }
    report(state, state.range(0));
}

// The demo's day of frames (as scripts/run-demo writes it), for the settings benchmarks.
const fs::path& demo_log() {
    static const fs::path log = [] {
        fs::create_directories(LOGS);
        fs::path path = LOGS / "demo-frames.log";
        if (!fs::exists(path)) {
            std::string command = std::string(FRAMEGEN_PATH) +
                                  " --devices 0-3 --lines 5760 --start 00:00 --step 60" +
                                  " --switch-every 97 --bad-every 211" +
                                  " --bad-kinds marker,short,time,end --seed 7 --line-end crlf" +
                                  " --output " + path.string() + ".part && mv " + path.string() +
                                  ".part " + path.string();
            if (std::system(command.c_str()) != 0) std::abort();
        }
        return path;
    }();
    return log;
}

// A device selection of `length` characters that names device 1: zeros, then the digit 1.
std::string long_selection(int64_t length) {
    return std::string(static_cast<std::size_t>(length - 1), '0') + "1";
}

// A reload of the demo log whose device selection has range(0) characters: its cost must not
// grow with the length of the settings item.
void BM_KibplotReloadSelect(benchmark::State& state) {
    const fs::path& log = demo_log();
    std::ofstream(LOGS / "Kibplot.set")
        << ".\n" << log.filename().string() << "\n" << long_selection(state.range(0))
        << "\n2\nI\nSupply,1,0\nLogic,1,0\nCore,1,0\nCurrent,1,0\nInside,1,0\nOutside,1,0\n";
    fs::current_path(LOGS);
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend);
    plotter::Plotter plotter(runtime);
    time_reloads(state, backend, runtime, plotter);
    if (plotter.wanted_device != 1) state.SkipWithError("the selection did not name device 1");
    state.counters["select_bytes"] = static_cast<double>(state.range(0));
}

void BM_KibrawReloadSelect(benchmark::State& state) {
    const fs::path& log = demo_log();
    std::ofstream(LOGS / "Kibraw.set") << long_selection(state.range(0))
                                       << "\n2\nSupply,0\nLogic,1\nCore,0\nCurrent,0\n"
                                       << "Inside,1\nOutside,0\n";
    fs::current_path(LOGS);
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend, {log.filename().string()});
    viewer::Viewer viewer(runtime);
    time_reloads(state, backend, runtime, viewer);
    if (viewer.wanted_device != 1) state.SkipWithError("the selection did not name device 1");
    state.counters["select_bytes"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_KibplotReloadSelect)->Arg(1)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KibrawReloadSelect)->Arg(1)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// Arguments: the log's lines, and 1 for the log of the kinds in turn.
void log_sizes(benchmark::internal::Benchmark* b) {
    b->Args({10'000, 0})->Args({100'000, 0})->Args({1'000'000, 0})->Args({1'000'000, 1});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_KibplotReload)->Apply(log_sizes);
BENCHMARK(BM_KibrawReload)->Apply(log_sizes);
BENCHMARK(BM_ReadLinesFloor)->Apply(log_sizes);

BENCHMARK_MAIN();
