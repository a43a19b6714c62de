// framegen: writes FrameLogs of plausible supply, current and temperature telemetry in the four
// line kinds, with optional bad lines, for the demo, the tests and the benchmarks.

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace framegen {

// Four line layouts. `format_frame`, `end_column` and `terminator` each switch over all four, so a
// new kind needs a case in every one of them.
enum class FrameKind { PackedHex, ShiftedHex, SpacedHex, SpacedDecimal };

// The ways a logger line goes wrong that the readers must survive.
enum class Fault { BadMarker, ShortLine, CutLine, BadTime, NoEndMarker };

// Frame times wrap modulo this in `make_frame`, and the daily curves take one full turn over it.
constexpr int SECONDS_PER_DAY = 24 * 60 * 60;
// This bounds the device numbers `parse_device` accepts and sizes `seq_counters_`, which is
// indexed by device.
constexpr int DEVICE_COUNT = 16;
constexpr int CHANNEL_COUNT = 6;
// This is the largest value three hex digits hold (FFF). Every channel count is clamped to
// 0..MAX_COUNT, so it fits `put_hex3` and `put_dec4`.
constexpr int MAX_COUNT = 4095;
// A sequence number is written modulo these moduli so it fits three hex or four decimal digits.
// For example, 4100 shows as 004 in the hexadecimal kinds and as 4100 in SpacedDecimal.
constexpr int HEX_SEQ_MODULUS = 4096;
constexpr int DECIMAL_SEQ_MODULUS = 10000;
// `Output` hands its buffer to the file once the buffer holds at least this many bytes (1 MiB).
constexpr std::size_t FLUSH_SIZE = 1 << 20;

struct KindName {
    std::string_view name;
    FrameKind kind;
};
// These are the names `--kinds` accepts, matched exactly by `find_name`.
constexpr std::array<KindName, 4> KIND_NAMES{{
    {"packed", FrameKind::PackedHex},
    {"shifted", FrameKind::ShiftedHex},
    {"spaced", FrameKind::SpacedHex},
    {"decimal", FrameKind::SpacedDecimal},
}};

struct FaultName {
    std::string_view name;
    Fault fault;
};
constexpr std::array<FaultName, 5> FAULT_NAMES{{
    {"marker", Fault::BadMarker},
    {"short", Fault::ShortLine},
    {"cut", Fault::CutLine},
    {"time", Fault::BadTime},
    {"end", Fault::NoEndMarker},
}};

struct LineEndName {
    std::string_view name;
    std::string_view bytes;
};
// This maps each `--line-end` name to the bytes appended after every line.
constexpr std::array<LineEndName, 4> LINE_END_NAMES{{
    {"lf", "\n"},
    {"crlf", "\r\n"},
    {"cr", "\r"},
    {"lfcr", "\n\r"},
}};

struct Options {
    // 1440 lines at the default 60-second step for one device cover exactly one day (1440 × 60 =
    // 86400 s).
    long long lines = 1440;
    // `next_line` takes indices modulo the sizes of `devices`, `kinds` and `faults`, so none may
    // be empty. The list parsers never return an empty list, because an empty item fails to parse.
    std::vector<int> devices{0};
    std::vector<FrameKind> kinds{FrameKind::PackedHex, FrameKind::ShiftedHex,
                                 FrameKind::SpacedHex, FrameKind::SpacedDecimal};
    bool cycle_kinds = false;
    int start_seconds = 0;
    // This may be any non-negative count; `make_frame` reduces it modulo a day before use.
    long long step_seconds = 60;
    long long switch_every = 0;
    long long bad_every = 0;
    std::vector<Fault> faults{Fault::BadMarker, Fault::ShortLine, Fault::CutLine,
                              Fault::BadTime, Fault::NoEndMarker};
    std::uint64_t seed = 1;
    std::string line_end = "\n";
    bool append = false;
    double live_seconds = 0.0;  // 0: write the lines and stop
    std::string output;         // empty: standard output
};

// splitmix64: tiny, fast, and the same sequence on every platform for a given seed, which the
// standard distributions do not promise.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        // Each call advances the state by a fixed constant and then mixes the result, so the
        // output depends only on the seed and the number of earlier calls.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits are scaled by 2^-53, which gives evenly spaced doubles in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // This takes a modulo, so `n` must be positive. For example, below(3) gives 0, 1 or 2; every
    // caller passes a list size or a constant of at least 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Triangular noise in (-1, 1): bounded, so a reading never strays far from its curve.
    double noise() { return uniform() + uniform() - 1.0; }

private:
    std::uint64_t state_;
};

// One channel's reading over the day: base + swing * cos(hours from the peak), a fixed trim per
// device so that several devices do not draw on top of each other, and a little noise.
struct ChannelModel {
    // The mean reading in units: volts, amperes or degrees.
    double base;
    double swing;
    // The hour of day at which the curve is highest.
    double peak_hour;
    // This is scaled by the per-device trim in [-1, 1] that `make_frame` derives from the device
    // number.
    double device_trim;
    double noise;
    // This turns a reading in units into counts. `low` and `high` clamp the reading in units
    // before that scaling.
    double counts_per_unit;
    double low;
    double high;
};

constexpr double VOLT_COUNTS = 256.0;
constexpr double AMPERE_COUNTS = 256.0;
// At this scale, 21 degrees gives 21 × 4096 / 55 ≈ 1563.9, which rounds to 1564 counts. At the
// volt scale, 12 V gives 3072 counts.
constexpr double DEGREE_COUNTS = 4096.0 / 55.0;

// Rows are in channel order. The voltage limit MAX_COUNT / VOLT_COUNTS ≈ 15.996 V keeps a clamped
// voltage at or below 4095 counts.
constexpr std::array<ChannelModel, CHANNEL_COUNT> CHANNEL_MODELS{{
    {12.0, 0.25, 15.0, 0.08, 0.03, VOLT_COUNTS, 0.0, MAX_COUNT / VOLT_COUNTS},
    {5.0, 0.08, 15.0, 0.03, 0.015, VOLT_COUNTS, 0.0, MAX_COUNT / VOLT_COUNTS},
    {3.3, 0.04, 15.0, 0.02, 0.01, VOLT_COUNTS, 0.0, MAX_COUNT / VOLT_COUNTS},
    {1.5, 0.35, 13.0, 0.10, 0.06, AMPERE_COUNTS, 0.0, 2.0},   // load current
    {21.0, 2.5, 16.0, 1.0, 0.15, DEGREE_COUNTS, 5.0, 35.0},   // inside the cabinet
    {17.0, 9.0, 14.0, 1.5, 0.4, DEGREE_COUNTS, 5.0, 35.0},    // outside
}};

// One line's values before formatting; `channels` holds counts in 0..MAX_COUNT.
struct Frame {
    int hours;
    int minutes;
    long long seq;
    int dev_sw;
    std::array<int, CHANNEL_COUNT> channels;
};

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Writes the low 12 bits as three uppercase digits, most significant first: 35 gives "023", 4095
// gives "FFF".
void put_hex3(std::string& line, int value) {
    line += HEX_DIGITS[(value >> 8) & 15];
    line += HEX_DIGITS[(value >> 4) & 15];
    line += HEX_DIGITS[value & 15];
}

// Writes the last four decimal digits with zero padding: 35 gives "0035".
void put_dec4(std::string& line, int value) {
    line += static_cast<char>('0' + value / 1000 % 10);
    line += static_cast<char>('0' + value / 100 % 10);
    line += static_cast<char>('0' + value / 10 % 10);
    line += static_cast<char>('0' + value % 10);
}

// Writes HHMM with no separator, so 9:05 becomes "0905". Each field must be below 100, and
// `make_frame` gives hours below 24 and minutes below 60.
void put_time(std::string& line, int hours, int minutes) {
    line += static_cast<char>('0' + hours / 10);
    line += static_cast<char>('0' + hours % 10);
    line += static_cast<char>('0' + minutes / 10);
    line += static_cast<char>('0' + minutes % 10);
}

// Column of the end marker (1-based), which is also the length of a complete line.
int end_column(FrameKind kind) {
    // The lengths follow from the layouts. PackedHex is 4 time + 1 marker + 3 + 3 + 6 × 3 + 1 end
    // = 30. SpacedHex adds a blank after each of its eight fields, giving 38. SpacedDecimal has 4
    // + 1 + 4 + 1 + 4 + 6 × 5 + 1 = 45.
    switch (kind) {
    case FrameKind::PackedHex:
    case FrameKind::ShiftedHex: return 30;
    case FrameKind::SpacedHex: return 38;
    case FrameKind::SpacedDecimal: return 45;
    }
    return 30;
}

// This is the last character of a complete line. SpacedHex ends with the same 'z' that opens it,
// while SpacedDecimal opens with '<' and ends with '>'.
char terminator(FrameKind kind) {
    switch (kind) {
    case FrameKind::PackedHex: return '|';
    case FrameKind::ShiftedHex: return '.';
    case FrameKind::SpacedHex: return 'z';
    case FrameKind::SpacedDecimal: return '>';
    }
    return '|';
}

// Clears and rebuilds the reused buffer. Only ShiftedHex draws from `rng`, so which kinds are
// chosen changes every later random value for a given seed.
void format_frame(const Frame& frame, FrameKind kind, Rng& rng, std::string& line) {
    line.clear();
    put_time(line, frame.hours, frame.minutes);
    switch (kind) {
    case FrameKind::PackedHex:
    case FrameKind::ShiftedHex: {
        line += kind == FrameKind::PackedHex ? '|' : '.';
        put_hex3(line, static_cast<int>(frame.seq % HEX_SEQ_MODULUS));
        put_hex3(line, frame.dev_sw);
        for (int value : frame.channels) put_hex3(line, value);
        if (kind == FrameKind::ShiftedHex) {
            // The logger may send any of columns 6 to 29 as the code 64 higher; the readers
            // take 64 off every code above 111 there, so both spellings must turn up.
            std::uint64_t bits = rng.next();
            // Indices 5 to 28 are columns 6 to 29, the hex digits after the marker. Each of the 24
            // low bits of one draw decides one column, so '0' (48) can become 112 and 'F' (70) can
            // become 134.
            for (std::size_t i = 5; i < 29; ++i, bits >>= 1) {
                if (bits & 1) line[i] = static_cast<char>(static_cast<unsigned char>(line[i]) + 64);
            }
        }
        line += terminator(kind);
        break;
    }
    case FrameKind::SpacedHex:
        // A blank follows every value, including the last channel, so the closing 'z' comes after
        // a blank.
        line += 'z';
        put_hex3(line, static_cast<int>(frame.seq % HEX_SEQ_MODULUS));
        line += ' ';
        put_hex3(line, frame.dev_sw);
        line += ' ';
        for (int value : frame.channels) {
            put_hex3(line, value);
            line += ' ';
        }
        line += 'z';
        break;
    case FrameKind::SpacedDecimal:
        // Here the blank comes before each channel instead, so nothing separates the last value
        // from '>'.
        line += '<';
        put_dec4(line, static_cast<int>(frame.seq % DECIMAL_SEQ_MODULUS));
        line += ' ';
        put_dec4(line, frame.dev_sw);
        for (int value : frame.channels) {
            line += ' ';
            put_dec4(line, value);
        }
        line += '>';
        break;
    }
}

char pick(Rng& rng, std::string_view choices) {
    // The view's size excludes the literal's terminating NUL, so only the listed characters can be
    // picked.
    return choices[static_cast<std::size_t>(rng.below(static_cast<int>(choices.size())))];
}

// Spoils a formatted line in one way only, so that the rest of it still reads as it should.
void apply_fault(Fault fault, FrameKind kind, Rng& rng, std::string& line) {
    switch (fault) {
    case Fault::BadMarker:
        // Column 5 holds the kind marker. None of these replacements is '|', '.', 'z' or '<', so
        // the line matches no kind.
        line[4] = pick(rng, "xZ?#>-");
        break;
    case Fault::ShortLine:
        // This leaves 0 to 4 characters, too few for the time and marker.
        line.resize(static_cast<std::size_t>(rng.below(5)));
        break;
    case Fault::CutLine:
        // A line of kind 2 to 4 that stops before column 29, as a logger dying mid-line leaves.
        line.resize(static_cast<std::size_t>(5 + rng.below(24)));
        break;
    case Fault::BadTime:
        // One of the first three characters becomes a non-digit; the last minute digit is never
        // touched.
        line[static_cast<std::size_t>(rng.below(3))] = pick(rng, " :-xO?");
        break;
    case Fault::NoEndMarker: {
        // `last` is the index of the end marker. Half the time the line stops just before it;
        // otherwise the marker is replaced with a character other than the kind's own terminator.
        // For SpacedHex that choice is from "x#|.<>".
        std::size_t last = static_cast<std::size_t>(end_column(kind) - 1);
        if (rng.below(2) == 0) {
            line.resize(last);
        } else {
            std::string wrong;
            for (char c : std::string_view("x#|.z<>")) {
                if (c != terminator(kind)) wrong += c;
            }
            line[last] = pick(rng, wrong);
        }
        break;
    }
    }
}

class Generator {
public:
    explicit Generator(const Options& options) : options_(options), rng_(options.seed) {
        for (std::size_t k = 0; k < CHANNEL_MODELS.size(); ++k) {
            // The cosine and sine of each peak angle are computed once. `make_frame` then gets
            // cos(day angle − peak angle) by the angle-difference identity with one cos and one
            // sin per frame. A 15:00 peak is 2π × 15 / 24 ≈ 3.93 rad.
            double peak = 2.0 * std::numbers::pi * CHANNEL_MODELS[k].peak_hour / 24.0;
            peak_cos_[k] = std::cos(peak);
            peak_sin_[k] = std::sin(peak);
        }
    }

    // Appends the next line and its line end to `out`.
    void next_line(std::string& out) {
        // Line numbers are 1-based, which is what `every` tests against.
        long long number = ++line_number_;
        std::size_t device_count = options_.devices.size();
        long long index = number - 1;
        int device = options_.devices[static_cast<std::size_t>(index % device_count)];
        long long round = index / static_cast<long long>(device_count);

        Frame frame = make_frame(device, round, every(options_.switch_every, number));

        // The random draws happen in a fixed order: frame switch code and noise, kind, fault,
        // shifts, then fault details. Reordering them changes every byte a seed produces. Cycling
        // walks the kinds list by line index.
        FrameKind kind = options_.cycle_kinds
                             ? options_.kinds[static_cast<std::size_t>(index %
                                                                       options_.kinds.size())]
                             : options_.kinds[static_cast<std::size_t>(
                                   rng_.below(static_cast<int>(options_.kinds.size())))];
        std::optional<Fault> fault;
        if (every(options_.bad_every, number)) {
            fault = options_.faults[static_cast<std::size_t>(
                rng_.below(static_cast<int>(options_.faults.size())))];
            // The change happens before formatting, so the cut line also gets ShiftedHex's random
            // shifted columns.
            if (*fault == Fault::CutLine && kind == FrameKind::PackedHex) {
                kind = FrameKind::ShiftedHex;  // a cut packed line is merely short
            }
        }
        format_frame(frame, kind, rng_, line_);
        if (fault) apply_fault(*fault, kind, rng_, line_);
        out += line_;
        out += options_.line_end;
    }

private:
    static bool every(long long period, long long number) {
        return period > 0 && number % period == 0;
    }

    Frame make_frame(int device, long long round, bool switched) {
        // For example, a start of 23:00 (82800 s) with step 60 in round 70 gives 82800 + 4200 =
        // 87000, which wraps to 600 s, or 00:10. Reducing round and step modulo a day first keeps
        // the product below 86400², which fits in a long long.
        long long seconds = (options_.start_seconds +
                             round % SECONDS_PER_DAY * (options_.step_seconds % SECONDS_PER_DAY)) %
                            SECONDS_PER_DAY;
        Frame frame{};
        frame.hours = static_cast<int>(seconds / 3600);
        frame.minutes = static_cast<int>(seconds % 3600 / 60);
        // Each device counts only its own lines, starting at 0, whatever kinds they take.
        frame.seq = seq_counters_[static_cast<std::size_t>(device)]++;
        int switch_code = switched ? 1 + rng_.below(3) : 0;
        // The low hex digit carries the device and the next one the switch code. Device 5 with
        // code 2 gives 37, written "025" in the hex kinds and "0037" in SpacedDecimal.
        frame.dev_sw = device + 16 * switch_code;

        double angle = 2.0 * std::numbers::pi * static_cast<double>(seconds) / SECONDS_PER_DAY;
        double day_cos = std::cos(angle);
        double day_sin = std::sin(angle);
        // (device × 7) % 11 lies in 0..10, so the trim runs from -1 to 1 in fifths. Device 0 gets
        // -1.0, device 1 gets 0.4 and device 2 gets -0.4.
        double trim = ((device * 7) % 11 - 5) / 5.0;
        for (std::size_t k = 0; k < CHANNEL_MODELS.size(); ++k) {
            const ChannelModel& model = CHANNEL_MODELS[k];
            // This equals cos(day angle − peak angle): 1 at the peak hour and -1 twelve hours
            // away.
            double from_peak = day_cos * peak_cos_[k] + day_sin * peak_sin_[k];
            // For example, the 12 V channel of device 0 at 15:00 reads 12 + 0.25 − 0.08 plus
            // noise, about 12.17 V, which is 3116 counts after rounding.
            double value = model.base + model.swing * from_peak + model.device_trim * trim +
                           model.noise * rng_.noise();
            value = std::clamp(value, model.low, model.high);
            long counts = std::lround(value * model.counts_per_unit);
            frame.channels[k] = static_cast<int>(std::clamp(counts, 0L, long{MAX_COUNT}));
        }
        return frame;
    }

    // Only a reference is held, so the Options must outlive the Generator; `run` keeps both in one
    // scope.
    const Options& options_;
    Rng rng_;
    std::array<double, CHANNEL_COUNT> peak_cos_{};
    std::array<double, CHANNEL_COUNT> peak_sin_{};
    std::array<long long, DEVICE_COUNT> seq_counters_{};
    long long line_number_ = 0;
    // One line buffer is reused for every line; `next_line` copies it into the output.
    std::string line_;
};

// ---- command line ----

constexpr const char* HELP_TEXT =
    "Usage: framegen [OPTION]...\n"
    "Writes a FrameLog: one telemetry frame per line in the four line kinds (PackedHex '|',\n"
    "ShiftedHex '.', SpacedHex 'z', SpacedDecimal '<'), supply voltages near 12 V, 5 V and\n"
    "3.3 V, a load current of 1 to 2 A and an inside and an outside temperature, each on a\n"
    "slow daily curve with a little noise. The same seed always gives the same bytes.\n"
    "\n"
    "  -n, --lines N          write N lines (default 1440)\n"
    "  -d, --device D         frames of device D only (0-15; default 0)\n"
    "      --devices LIST     frames of these devices in turn, e.g. 0,1,5 or 0-15 or 0-3,9\n"
    "  -k, --kinds LIST       line kinds to use: packed,shifted,spaced,decimal (default all)\n"
    "      --cycle            take the kinds in turn instead of at random\n"
    "      --start HH:MM      time of the first frame (default 00:00)\n"
    "      --step SECONDS     time between successive frames of a device (default 60);\n"
    "                         the time wraps at 24:00\n"
    "      --switch-every N   every Nth line has a switch code of 1 to 3 (default 0: never)\n"
    "      --bad-every N      every Nth line is a bad line (default 0: never)\n"
    "      --bad-kinds LIST   what makes a line bad, chosen at random (default all):\n"
    "                           marker  a 5th character of no kind ('x', 'Z', ...)\n"
    "                           short   fewer than 5 characters\n"
    "                           cut     a ShiftedHex, SpacedHex or SpacedDecimal line cut\n"
    "                                   below 29 characters (the readers report an error for\n"
    "                                   each missing column)\n"
    "                           time    a non-digit in columns 1 to 3\n"
    "                           end     the end marker missing or wrong\n"
    "  -s, --seed S           seed of the random choices and the noise (default 1)\n"
    "      --line-end END     lf, crlf, cr or lfcr (default lf)\n"
    "      --append           add to the end of the output file instead of replacing it\n"
    "      --live SECONDS     after the lines, add one more line every SECONDS (fractions\n"
    "                         allowed), flushed at once, until killed\n"
    "  -o, --output FILE      write to FILE (default standard output)\n"
    "  -h, --help             show this help and stop\n"
    "\n"
    "Several devices take turns line by line and share each frame time; every device keeps\n"
    "its own sequence number, written modulo 4096 in the hexadecimal kinds and modulo 10000\n"
    "in SpacedDecimal.\n";

// Thrown by every parser and caught in `main`, which prints the message and exits with status 2.
struct UsageError {
    std::string message;
};

template <typename Number>
Number parse_number(std::string_view text, std::string_view option) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x", " 12", "+12" and "" are all rejected, and
    // out-of-range values fail through `error`. For the unsigned seed, a minus sign fails too.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        throw UsageError{"--" + std::string(option) + ": not a number: '" + std::string(text) +
                         "'"};
    }
    return value;
}

long long parse_count(std::string_view text, std::string_view option) {
    long long value = parse_number<long long>(text, option);
    // Zero passes, which for the periods means never and for `--lines` writes nothing before any
    // live lines.
    if (value < 0) throw UsageError{"--" + std::string(option) + " must not be negative"};
    return value;
}

int parse_device(std::string_view text) {
    int device = parse_number<int>(text, "devices");
    if (device < 0 || device >= DEVICE_COUNT) {
        throw UsageError{"device " + std::string(text) + " is not in 0-15"};
    }
    return device;
}

// Each comma-separated piece is one item, and empty pieces are kept: "0,,1" gives "0", "", "1",
// and "" gives one empty item. After the last comma, `comma - begin` is huge and `substr` takes
// the rest.
std::vector<std::string_view> split_list(std::string_view text) {
    std::vector<std::string_view> items;
    std::size_t begin = 0;
    while (true) {
        std::size_t comma = text.find(',', begin);
        items.push_back(text.substr(begin, comma - begin));
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    return items;
}

// "0-3,9" gives 0, 1, 2, 3, 9. Duplicates are kept, so "1,1" writes device 1 twice per round. A
// leading dash leaves an empty first bound, which fails to parse.
std::vector<int> parse_devices(std::string_view text) {
    std::vector<int> devices;
    for (std::string_view item : split_list(text)) {
        std::size_t dash = item.find('-');
        if (dash == std::string_view::npos) {
            devices.push_back(parse_device(item));
            continue;
        }
        int first = parse_device(item.substr(0, dash));
        int last = parse_device(item.substr(dash + 1));
        if (first > last) throw UsageError{"device range " + std::string(item) + " runs backwards"};
        for (int device = first; device <= last; ++device) devices.push_back(device);
    }
    return devices;
}

template <typename Entry, std::size_t N>
const Entry& find_name(std::string_view name, const std::array<Entry, N>& table,
                       std::string_view option) {
    for (const Entry& entry : table) {
        if (entry.name == name) return entry;
    }
    throw UsageError{"--" + std::string(option) + ": unknown name '" + std::string(name) + "'"};
}

std::vector<FrameKind> parse_kinds(std::string_view text) {
    std::vector<FrameKind> kinds;
    for (std::string_view item : split_list(text)) {
        kinds.push_back(find_name(item, KIND_NAMES, "kinds").kind);
    }
    return kinds;
}

std::vector<Fault> parse_faults(std::string_view text) {
    std::vector<Fault> faults;
    for (std::string_view item : split_list(text)) {
        faults.push_back(find_name(item, FAULT_NAMES, "bad-kinds").fault);
    }
    return faults;
}

int parse_start(std::string_view text) {
    std::size_t colon = text.find(':');
    // The colon must sit at index 1 or 2 with exactly two characters after it, so "9:05" and
    // "09:05" pass and "09:5" fails.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 ||
        text.size() != colon + 3) {
        throw UsageError{"--start wants HH:MM, not '" + std::string(text) + "'"};
    }
    int hours = parse_number<int>(text.substr(0, colon), "start");
    int minutes = parse_number<int>(text.substr(colon + 1), "start");
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
        throw UsageError{"--start " + std::string(text) + " is not a time of day"};
    }
    return hours * 3600 + minutes * 60;
}

double parse_live(std::string_view text) {
    // `strtod` needs a NUL-terminated string, so a copy is made. Fractions and exponents pass;
    // zero, negatives, infinities, NaN and trailing text fail.
    std::string copy(text);
    char* end = nullptr;
    double seconds = std::strtod(copy.c_str(), &end);
    if (copy.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0) {
        throw UsageError{"--live wants a positive number of seconds, not '" + copy + "'"};
    }
    return seconds;
}

enum OptionId {
    // Starting at 256 puts the long-only option ids above every single-byte value, so they cannot
    // collide with a short option letter.
    OPT_DEVICES = 256,
    OPT_CYCLE,
    OPT_START,
    OPT_STEP,
    OPT_SWITCH_EVERY,
    OPT_BAD_EVERY,
    OPT_BAD_KINDS,
    OPT_LINE_END,
    OPT_APPEND,
    OPT_LIVE,
};

// Returns no options when --help was asked for.
std::optional<Options> parse_command_line(int argc, char** argv) {
    static const option LONG_OPTIONS[] = {
        {"lines", required_argument, nullptr, 'n'},
        {"device", required_argument, nullptr, 'd'},
        {"devices", required_argument, nullptr, OPT_DEVICES},
        {"kinds", required_argument, nullptr, 'k'},
        {"cycle", no_argument, nullptr, OPT_CYCLE},
        {"start", required_argument, nullptr, OPT_START},
        {"step", required_argument, nullptr, OPT_STEP},
        {"switch-every", required_argument, nullptr, OPT_SWITCH_EVERY},
        {"bad-every", required_argument, nullptr, OPT_BAD_EVERY},
        {"bad-kinds", required_argument, nullptr, OPT_BAD_KINDS},
        {"seed", required_argument, nullptr, 's'},
        {"line-end", required_argument, nullptr, OPT_LINE_END},
        {"append", no_argument, nullptr, OPT_APPEND},
        {"live", required_argument, nullptr, OPT_LIVE},
        {"output", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    // `opterr = 0` stops `getopt_long` from printing messages itself, and the leading ':' in the
    // short-option string makes a missing value return ':' instead of '?'. All errors therefore
    // surface as UsageError.
    opterr = 0;
    int id = 0;
    while ((id = getopt_long(argc, argv, ":n:d:k:s:o:h", LONG_OPTIONS, nullptr)) != -1) {
        // `optarg` is null for the options that take no value.
        std::string_view arg = optarg ? optarg : "";
        switch (id) {
        case 'n': options.lines = parse_count(arg, "lines"); break;
        // Each option replaces the earlier value, so the last `-d`, `--devices` or `--kinds` given
        // wins.
        case 'd': options.devices = {parse_device(arg)}; break;
        case OPT_DEVICES: options.devices = parse_devices(arg); break;
        case 'k': options.kinds = parse_kinds(arg); break;
        case OPT_CYCLE: options.cycle_kinds = true; break;
        case OPT_START: options.start_seconds = parse_start(arg); break;
        case OPT_STEP: options.step_seconds = parse_count(arg, "step"); break;
        case OPT_SWITCH_EVERY: options.switch_every = parse_count(arg, "switch-every"); break;
        case OPT_BAD_EVERY: options.bad_every = parse_count(arg, "bad-every"); break;
        case OPT_BAD_KINDS: options.faults = parse_faults(arg); break;
        case 's': options.seed = parse_number<std::uint64_t>(arg, "seed"); break;
        case OPT_LINE_END:
            options.line_end = find_name(arg, LINE_END_NAMES, "line-end").bytes;
            break;
        case OPT_APPEND: options.append = true; break;
        case OPT_LIVE: options.live_seconds = parse_live(arg); break;
        case 'o': options.output = arg; break;
        case 'h': return std::nullopt;
        case ':': throw UsageError{std::string("option ") + argv[optind - 1] + " needs a value"};
        default:
            // `optopt` names an unknown short option; when it is zero, the unrecognized argument
            // is quoted as written instead.
            if (optopt != 0) throw UsageError{std::string("unknown option -") + char(optopt)};
            throw UsageError{std::string("unknown option ") + argv[optind - 1]};
        }
    }
    if (optind < argc) throw UsageError{std::string("unexpected argument ") + argv[optind]};
    return options;
}

// ---- output ----

class Output {
public:
    explicit Output(const Options& options) {
        if (options.output.empty()) {
            file_ = stdout;
        } else {
            // The file is opened in binary so line ends reach it byte for byte. Failing to open it
            // ends the program with status 1 at once.
            file_ = std::fopen(options.output.c_str(), options.append ? "ab" : "wb");
            if (file_ == nullptr) {
                std::fprintf(stderr, "framegen: cannot open %s: %s\n", options.output.c_str(),
                             std::strerror(errno));
                std::exit(1);
            }
            owned_ = true;
        }
        // The buffer is only checked after whole lines, and a line is at most 45 characters plus a
        // two-byte line end. It therefore passes FLUSH_SIZE by less than the extra room, so it
        // need not grow.
        buffer_.reserve(FLUSH_SIZE + 256);
    }
    ~Output() {
        // Standard output is left open.
        if (owned_) std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& buffer() { return buffer_; }

    void write_if_full() {
        if (buffer_.size() >= FLUSH_SIZE) write();
    }

    // Hands everything buffered to the file; a reader that polls the file sees whole lines.
    void flush() {
        write();
        // `fflush` hands the C library's own buffer to the system as well, which `fwrite` alone
        // does not.
        if (std::fflush(file_) != 0) fail();
    }

private:
    void write() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) !=
                                    buffer_.size()) {
            fail();
        }
        // The buffer is cleared after a successful write, so `buffer()` always returns only the
        // bytes not yet written.
        buffer_.clear();
    }
    // This exits at once with status 1, skipping destructors.
    [[noreturn]] void fail() {
        std::fprintf(stderr, "framegen: write failed: %s\n", std::strerror(errno));
        std::exit(1);
    }

    FILE* file_ = nullptr;
    bool owned_ = false;
    std::string buffer_;
};

int run(const Options& options) {
    Output output(options);
    Generator generator(options);
    // Batch lines go out in FLUSH_SIZE chunks, with one flush at the end.
    for (long long i = 0; i < options.lines; ++i) {
        generator.next_line(output.buffer());
        output.write_if_full();
    }
    output.flush();
    if (options.live_seconds > 0.0) {
        auto period = std::chrono::duration<double>(options.live_seconds);
        // Live mode flushes after every line and never leaves this loop; the process runs until
        // killed.
        while (true) {
            std::this_thread::sleep_for(period);
            generator.next_line(output.buffer());
            output.flush();
        }
    }
    return 0;
}

}  // namespace framegen

// The exit status is 0 for help or success, 2 for a usage error and 1 for an output failure
// reported by `Output`.
int main(int argc, char** argv) {
    try {
        std::optional<framegen::Options> options = framegen::parse_command_line(argc, argv);
        if (!options) {
            std::fputs(framegen::HELP_TEXT, stdout);
            return 0;
        }
        return framegen::run(*options);
    } catch (const framegen::UsageError& error) {
        std::fprintf(stderr, "framegen: %s\nTry 'framegen --help'.\n", error.message.c_str());
        return 2;
    }
}
