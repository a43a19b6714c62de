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

// 16 devices, all four kinds, a switch code now and then, and some kind-0 and short lines.
const fs::path& frame_log(int64_t lines) {
    static std::map<int64_t, fs::path> made;
    auto found = made.find(lines);
    if (found != made.end()) return found->second;
    fs::create_directories(LOGS);
    fs::path log = LOGS / ("frames-" + std::to_string(lines) + ".log");
    if (!fs::exists(log)) {
        std::string command = std::string(FRAMEGEN_PATH) + " --devices 0-15 --lines " +
                              std::to_string(lines) + " --step 16 --switch-every 101" +
                              " --bad-every 53 --bad-kinds marker,short --seed 3 --line-end crlf" +
                              " --output " + log.string() + ".part && mv " + log.string() +
                              ".part " + log.string();
        if (std::system(command.c_str()) != 0) std::abort();
    }
    return made[lines] = log;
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

void BM_KibplotReload(benchmark::State& state) {
    const fs::path& log = frame_log(state.range(0));
    write_settings(log);
    fs::current_path(LOGS);
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend);
    plotter::Plotter plotter(runtime);
    plotter.start_up();
    for (auto _ : state) {
        plotter.reload();
        runtime.files.close_file(1);
        benchmark::DoNotOptimize(runtime.surface.pixels().data());
    }
    if (!backend.messages.empty()) state.SkipWithError(backend.messages[0].text.c_str());
    report(state, state.range(0));
}

void BM_KibrawReload(benchmark::State& state) {
    const fs::path& log = frame_log(state.range(0));
    write_settings(log);
    fs::current_path(LOGS);
    screen::HeadlessBackend backend;
    screen::Runtime runtime(backend, {log.filename().string()});
    viewer::Viewer viewer(runtime);
    viewer.start_up();
    for (auto _ : state) {
        viewer.reload();
        runtime.files.close_file(1);
        benchmark::DoNotOptimize(runtime.surface.pixels().data());
    }
    if (!backend.messages.empty()) state.SkipWithError(backend.messages[0].text.c_str());
    report(state, state.range(0));
}

// The floor: the same file opened, read to its end and split into lines, nothing else.
void BM_ReadLinesFloor(benchmark::State& state) {
    const fs::path& log = frame_log(state.range(0));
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
    plotter.start_up();
    for (auto _ : state) {
        plotter.reload();
        runtime.files.close_file(1);
        benchmark::DoNotOptimize(runtime.surface.pixels().data());
    }
    if (!backend.messages.empty()) state.SkipWithError(backend.messages[0].text.c_str());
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
    viewer.start_up();
    for (auto _ : state) {
        viewer.reload();
        runtime.files.close_file(1);
        benchmark::DoNotOptimize(runtime.surface.pixels().data());
    }
    if (!backend.messages.empty()) state.SkipWithError(backend.messages[0].text.c_str());
    if (viewer.wanted_device != 1) state.SkipWithError("the selection did not name device 1");
    state.counters["select_bytes"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_KibplotReloadSelect)->Arg(1)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KibrawReloadSelect)->Arg(1)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KibplotReload)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KibrawReload)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinesFloor)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
