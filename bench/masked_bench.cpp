// Speed of masked number output for the read-outs every FrameLog line formats: Kibplot's
// calibrated channels and integers, Kibraw's raw counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/masked.h"

namespace {

constexpr size_t VALUE_COUNT = 4096;  // a power of two, so the index wraps with a mask

// Each call builds VALUE_COUNT values, with `make` drawing once per element in order from the
// generator passed to it.
template <typename T, typename Make>
std::vector<T> make_values(Make make) {
    // The fixed seed gives every run and every benchmark the same sequence, so their timings
    // format the same numbers.
    std::mt19937_64 random(12345);
    std::vector<T> values(VALUE_COUNT);
    for (T& v : values) v = make(random);
    return values;
}

// Kibplot: a 12-bit count, mostly positive, times 16 or 55, over 4096.
void BM_ExtendedChannel(benchmark::State& state) {
    const char* masks[] = {"##.## V  ", "##.## A  ", "##.## C  "};
    auto values = make_values<long double>([](std::mt19937_64& r) {
        // The count `r() % 4608` lies in 0 to 4607, so after subtracting 512 it spans -512 to
        // 4095, and about one draw in nine is negative.
        int64_t count = static_cast<int64_t>(r() % 4608) - 512;
        // A second draw picks the factor 16 or 55, separately from the count. For example, 4095 *
        // 55 / 4096 is about 54.99, and -512 * 16 / 4096 is -2.
        return static_cast<long double>(count * (r() % 2 ? 16 : 55)) / 4096;
    });
    size_t i = 0;
    for (auto _ : state) {
        // 4096 is not a multiple of 3, so each pass over the values pairs them with different
        // masks.
        std::string text = screen::print_using_extended(masks[i % 3], values[i]);
        benchmark::DoNotOptimize(text.data());
        // The mask turns 4095 + 1 back into 0 without a division.
        i = (i + 1) & (VALUE_COUNT - 1);
    }
}
BENCHMARK(BM_ExtendedChannel);

// Kibplot's Seq, Dev and Sw.
void BM_Integer(benchmark::State& state) {
    const char* masks[] = {"Seq  #### ", "Dev  ####", "Sw   ####"};
    auto values = make_values<int64_t>(
        [](std::mt19937_64& r) { return static_cast<int64_t>(r() % 10000) - 100; });
    size_t i = 0;
    for (auto _ : state) {
        std::string text = screen::print_using_integer(masks[i % 3], values[i]);
        benchmark::DoNotOptimize(text.data());
        i = (i + 1) & (VALUE_COUNT - 1);
    }
}
BENCHMARK(BM_Integer);

// Kibraw: whole counts 0 to 4095.
void BM_SingleWholeCount(benchmark::State& state) {
    auto values =
        make_values<float>([](std::mt19937_64& r) { return static_cast<float>(r() % 4096); });
    size_t i = 0;
    for (auto _ : state) {
        std::string text = screen::print_using_single("#### ", values[i]);
        benchmark::DoNotOptimize(text.data());
        i = (i + 1) & (VALUE_COUNT - 1);
    }
}
BENCHMARK(BM_SingleWholeCount);

// Kibraw: counts with a fraction, some negative.
void BM_SingleFractionalCount(benchmark::State& state) {
    auto values = make_values<float>([](std::mt19937_64& r) {
        // (-1000 to 8999) / 7 spans about -142.86 to 1285.57, and most of these values are not
        // whole.
        return static_cast<float>(static_cast<int64_t>(r() % 10000) - 1000) / 7.0f;
    });
    size_t i = 0;
    for (auto _ : state) {
        std::string text = screen::print_using_single("#### ", values[i]);
        benchmark::DoNotOptimize(text.data());
        i = (i + 1) & (VALUE_COUNT - 1);
    }
}
BENCHMARK(BM_SingleFractionalCount);

// One Kibplot line's nine read-outs.
void BM_KibplotLine(benchmark::State& state) {
    auto counts = make_values<int64_t>(
        [](std::mt19937_64& r) { return static_cast<int64_t>(r() % 4096); });
    size_t i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 6; ++n) {
            // Fields 0 to 2 use the V mask, field 3 uses A, and fields 4 and 5 use C.
            const char* mask = n < 3 ? "##.## V  " : n == 3 ? "##.## A  " : "##.## C  ";
            // Fields 0 to 3 are scaled by 16 and fields 4 and 5 by 55. The index `(i + n)` wraps
            // with the same mask as `i`.
            long double value =
                static_cast<long double>(counts[(i + n) & (VALUE_COUNT - 1)] * (n < 4 ? 16 : 55)) /
                4096;
            std::string text = screen::print_using_extended(mask, value);
            benchmark::DoNotOptimize(text.data());
        }
        std::string seq = screen::print_using_integer("Seq  #### ", counts[i]);
        // The low four bits give 0 to 15, and `>> 4` on the next line gives 0 to 255. For example,
        // a count of 4095 gives Dev 15 and Sw 255.
        std::string dev = screen::print_using_integer("Dev  ####", counts[i] & 15);
        std::string sw = screen::print_using_integer("Sw   ####", counts[i] >> 4);
        benchmark::DoNotOptimize(seq.data());
        benchmark::DoNotOptimize(dev.data());
        benchmark::DoNotOptimize(sw.data());
        i = (i + 1) & (VALUE_COUNT - 1);
    }
}
BENCHMARK(BM_KibplotLine);

// One Kibraw line's read-outs: six counts, Seq and Sw as singles, Dev as an integer.
void BM_KibrawLine(benchmark::State& state) {
    auto counts =
        make_values<float>([](std::mt19937_64& r) { return static_cast<float>(r() % 4096); });
    size_t i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 6; ++n) {
            std::string text =
                screen::print_using_single("#### ", counts[(i + n) & (VALUE_COUNT - 1)]);
            benchmark::DoNotOptimize(text.data());
        }
        std::string seq = screen::print_using_single("Seq  #### ", counts[i]);
        // Dev is a constant here, so only the integer formatting itself is timed.
        std::string dev = screen::print_using_integer("Dev  ####", 3);
        // std::floor of count / 16 matches the `>> 4` in BM_KibplotLine for these non-negative
        // counts. For example, 4095 / 16 = 255.9375 and its floor is 255.
        std::string sw = screen::print_using_single("Sw   ####", std::floor(counts[i] / 16));
        benchmark::DoNotOptimize(seq.data());
        benchmark::DoNotOptimize(dev.data());
        benchmark::DoNotOptimize(sw.data());
        i = (i + 1) & (VALUE_COUNT - 1);
    }
}
BENCHMARK(BM_KibrawLine);

}  // namespace

// BENCHMARK_MAIN defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
