// Tests of the framegen tool: runs the built program and checks what it wrote with a small line
// checker of its own, so that a fault shared with the programs' decoder cannot hide here.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

// Passed to posix_spawn so that the program runs with the test's own environment.
extern char** environ;

namespace {

using testing_support::TempDir;

// ---- an independent reading of the line format ----

struct Layout {
    // The character at column 5 (index 4) that kind_of reads to tell the four kinds apart.
    char marker;
    // The last character of the line. Only SpacedDecimal's differs from its marker.
    char terminator;
    // The exact character count of a line without its line end. It also bounds the column checks
    // in decode_good.
    std::size_t length;
    std::array<std::size_t, 8> field_columns;  // 1-based first columns: seq, dev_sw, ch0..ch5
    // The digit count of every field: 8 fields of 3 hex digits cover columns 6 to 29 in the
    // 30-character kinds.
    std::size_t width;
    int base;
};

// Kinds 1 to 4: PackedHex, ShiftedHex, SpacedHex, SpacedDecimal.
const std::array<Layout, 4> LAYOUTS{{
    {'|', '|', 30, {6, 9, 12, 15, 18, 21, 24, 27}, 3, 16},
    {'.', '.', 30, {6, 9, 12, 15, 18, 21, 24, 27}, 3, 16},
    {'z', 'z', 38, {6, 10, 14, 18, 22, 26, 30, 34}, 3, 16},
    {'<', '>', 45, {6, 11, 16, 21, 26, 31, 36, 41}, 4, 10},
}};

// One line as decode_good reads it. It holds the field values plus the text that the checks ran on
// after unshifting.
struct Decoded {
    int kind = 0;  // 1 to 4
    int hours = 0;
    int minutes = 0;
    int seq = 0;
    int dev_sw = 0;
    std::array<int, 6> channels{};
    int shifted_chars = 0;  // columns that held a code above 111
    // The line with each code above 111 lowered by 64, so 'p' (112) becomes '0' and 'x' (120)
    // becomes '8'.
    std::string unshifted;
};

int kind_of(const std::string& line) {
    // A line under 5 characters counts as kind 1 here; decode_good and classify both test the size
    // themselves before relying on the kind.
    if (line.size() < 5) return 1;
    switch (line[4]) {
    case '|': return 1;
    case '.': return 2;
    case 'z': return 3;
    case '<': return 4;
    default: return 0;
    }
}

// Only upper-case letters count, and only in base 16, so "01a" or an 'A' in a decimal field makes
// the caller reject the line.
int digit_value(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A well-formed complete line of one of the four kinds: exact length, a real time of day,
// every field full of upper-case digits of its base, blanks between fields. Nothing looser.
std::optional<Decoded> decode_good(const std::string& line) {
    // kind_of is called before the size check, which is why its short-line answer never matters
    // here.
    int kind = kind_of(line);
    if (line.size() < 5 || kind == 0) return std::nullopt;
    const Layout& layout = LAYOUTS[static_cast<std::size_t>(kind - 1)];
    // The length check also keeps every column read below inside the string.
    if (line.size() != layout.length || line.back() != layout.terminator) return std::nullopt;
    Decoded decoded;
    decoded.kind = kind;
    decoded.unshifted = line;
    // Unshifting covers indices 5 to 28 for every kind from 2 up, while markers, time and
    // terminator stay as sent.
    if (kind >= 2) {
        for (std::size_t i = 5; i < 29; ++i) {
            auto code = static_cast<unsigned char>(line[i]);
            if (code > 111) {
                decoded.unshifted[i] = static_cast<char>(code - 64);
                ++decoded.shifted_chars;
            }
        }
    }
    // Every later check reads the unshifted copy, so a shifted digit passes exactly as the plain
    // digit would.
    const std::string& text = decoded.unshifted;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!is_digit(text[i])) return std::nullopt;
    }
    decoded.hours = (text[0] - '0') * 10 + (text[1] - '0');
    decoded.minutes = (text[2] - '0') * 10 + (text[3] - '0');
    // "2400" and "0960" are rejected here; "0000" is midnight and passes.
    if (decoded.hours > 23 || decoded.minutes > 59) return std::nullopt;

    // Indexed by 1-based column, hence length + 1 entries. A column marked true is part of a field
    // and not expected to be blank.
    std::vector<bool> in_field(layout.length + 1, false);
    std::array<int, 8> fields{};
    for (std::size_t f = 0; f < 8; ++f) {
        int value = 0;
        for (std::size_t k = 0; k < layout.width; ++k) {
            std::size_t column = layout.field_columns[f] + k;
            in_field[column] = true;
            int digit = digit_value(text[column - 1], layout.base);
            if (digit < 0) return std::nullopt;
            // For example "01A" in base 16 gives 0, then 1, then 1*16+10 = 26, and "0026" in base
            // 10 gives 26 too.
            value = value * layout.base + digit;
        }
        fields[f] = value;
    }
    // Columns from 6 up to the one before the terminator that are not in any field must be blanks.
    // PackedHex has no such columns; SpacedHex has columns 9, 13 and so on.
    for (std::size_t column = 6; column < layout.length; ++column) {
        if (!in_field[column] && text[column - 1] != ' ') return std::nullopt;
    }
    // Fields come in column order: sequence number, device/switch value, then six channels.
    decoded.seq = fields[0];
    decoded.dev_sw = fields[1];
    for (std::size_t k = 0; k < 6; ++k) decoded.channels[k] = fields[k + 2];
    return decoded;
}

enum class LineClass { Good, BadMarker, Short, Cut, BadTime, NoEnd, Unknown };

// Names which one thing is wrong with a line: the repaired line must be a good one.
LineClass classify(const std::string& line) {
    // A good line is never given a fault, so every other class means the line failed decode_good.
    if (decode_good(line)) return LineClass::Good;
    // Under 5 characters, only all-digit text counts as Short; an empty line also comes out Short,
    // since the loop finds no other character.
    if (line.size() < 5) {
        for (char c : line) {
            if (!is_digit(c)) return LineClass::Unknown;
        }
        return LineClass::Short;
    }
    int kind = kind_of(line);
    // An unknown marker is BadMarker only if putting some kind's marker in its place makes the
    // whole line good. For example "0930x…|" becomes good with '|'.
    if (kind == 0) {
        for (const Layout& layout : LAYOUTS) {
            std::string repaired = line;
            repaired[4] = layout.marker;
            if (decode_good(repaired)) return LineClass::BadMarker;
        }
        return LineClass::Unknown;
    }
    // Only kinds 2 to 4 are called Cut when shorter than 29. A PackedHex line that short falls
    // through to Unknown.
    if (kind >= 2 && line.size() < 29) return LineClass::Cut;
    // Only the first three time characters are tried. The first non-digit becomes '0', so "09x0…"
    // is BadTime if "0900…" is good, while a bad fourth digit ends as Unknown.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!is_digit(line[i])) {
            std::string repaired = line;
            repaired[i] = '0';
            return decode_good(repaired) ? LineClass::BadTime : LineClass::Unknown;
        }
    }
    const Layout& layout = LAYOUTS[static_cast<std::size_t>(kind - 1)];
    std::string repaired = line;
    // A line one character short gets its terminator appended. A full-length line with a wrong
    // last character gets it replaced; both count as NoEnd when the result is good.
    if (repaired.size() == layout.length - 1) repaired += layout.terminator;
    // The test reads the original last character, so for the appended case it is the final digit,
    // which never equals the terminator.
    if (repaired.size() == layout.length && line.back() != layout.terminator) {
        repaired.back() = layout.terminator;
        if (decode_good(repaired)) return LineClass::NoEnd;
    }
    return LineClass::Unknown;
}

// ---- running the program ----

struct RunResult {
    // Stays -1 when the spawn failed or the child did not exit normally, for example when ended by
    // a signal.
    int exit_code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives empty text, which the live test relies on while the file does
// not yet exist.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t spawn_framegen(const std::vector<std::string>& args, const TempDir& dir) {
    // The pointers taken below point into these strings, so the vector must not grow or die before
    // posix_spawn returns.
    std::vector<std::string> words{FRAMEGEN_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string out = (dir.path() / "stdout").string();
    std::string err = (dir.path() / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both outputs go to files in the test's directory, truncated on each spawn, so a directory
    // reused by several runs holds only the latest run's output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // argv[0] is used as the path itself, with no PATH search; the child inherits the test's
    // standard input.
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

RunResult run_framegen(const std::vector<std::string>& args, const TempDir& dir) {
    RunResult run;
    pid_t pid = spawn_framegen(args, dir);
    if (pid < 0) return run;
    int status = 0;
    // The output files are read only after the child has exited, so they are complete.
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(dir.path() / "stdout");
    run.err = read_file(dir.path() / "stderr");
    return run;
}

// Splits at `line_end`; the text must end with one.
std::vector<std::string> split_lines(const std::string& text, const std::string& line_end) {
    // Empty text gives no lines; two line ends in a row give an empty line.
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(line_end, begin);
        // Text after the last line end is reported as a failure and dropped, so a run cut mid-line
        // cannot pass unnoticed.
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end with its line end";
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + line_end.size();
    }
    return lines;
}

std::vector<std::string> generate(const std::vector<std::string>& args) {
    // The directory lives only for this call; the output has been read into memory before it goes.
    TempDir dir;
    RunResult run = run_framegen(args, dir);
    // EXPECT rather than ASSERT, so the output is still split and returned after a failed exit.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return split_lines(run.out, "\n");
}

std::vector<Decoded> decode_all(const std::vector<std::string>& lines) {
    std::vector<Decoded> frames;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<Decoded> decoded = decode_good(lines[i]);
        // Lines that do not decode are reported with their 1-based number and left out, so the
        // result can be shorter than the input.
        EXPECT_TRUE(decoded) << "line " << i + 1 << ": '" << lines[i] << "'";
        if (decoded) frames.push_back(*decoded);
    }
    return frames;
}

// ---- the checker itself, on the one frame written in each kind ----

TEST(FramegenChecker, ReadsTheSameFrameInEachKind) {
    // The same frame in each kind: seq 0x01A = 26, device/switch 0x021 = 33, then 0x800, 0x400,
    // 0xC00, 0xFFF, 0x123, 0x4AB, the decimal line spelling them out.
    const char* lines[] = {
        "0930|01A021800400C00FFF1234AB|",
        "0930.pqAprqxpptppCppFFFqrstAB.",
        "0930z01A 021 800 400 C00 FFF 123 4AB z",
        "0930<0026 0033 2048 1024 3072 4095 0291 1195>",
    };
    for (int kind = 1; kind <= 4; ++kind) {
        std::optional<Decoded> decoded = decode_good(lines[kind - 1]);
        ASSERT_TRUE(decoded) << lines[kind - 1];
        EXPECT_EQ(decoded->kind, kind);
        EXPECT_EQ(decoded->hours, 9);
        EXPECT_EQ(decoded->minutes, 30);
        EXPECT_EQ(decoded->seq, 26);
        EXPECT_EQ(decoded->dev_sw, 33);
        EXPECT_EQ(decoded->channels, (std::array<int, 6>{2048, 1024, 3072, 4095, 291, 1195}));
    }
    // Unshifted, the ShiftedHex line is the PackedHex line with '.' markers.
    EXPECT_EQ(decode_good(lines[1])->unshifted, "0930.01A021800400C00FFF1234AB.");
    // One character short of its terminator, so the appending branch of classify yields NoEnd.
    EXPECT_EQ(classify("0930|01A021800400C00FFF1234AB"), LineClass::NoEnd);
    EXPECT_EQ(classify("0930x01A021800400C00FFF1234AB|"), LineClass::BadMarker);
}

// ---- kinds ----

struct KindCase {
    const char* name;
    int kind;
    std::size_t length;
};

TEST(Framegen, WritesEachKindWithItsColumns) {
    const KindCase cases[] = {
        {"packed", 1, 30}, {"shifted", 2, 30}, {"spaced", 3, 38}, {"decimal", 4, 45}};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 lines give 7200 field characters per kind, enough for the shifted share to settle.
        std::vector<std::string> lines = generate({"--lines", "300", "--kinds", c.name});
        ASSERT_EQ(lines.size(), 300u);
        std::vector<Decoded> frames = decode_all(lines);
        int shifted = 0;
        std::size_t unshifted = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].kind, c.kind);
            EXPECT_EQ(lines[i].size(), c.length);
            shifted += frames[i].shifted_chars;
            // 24 field characters per line (8 fields of 3), less those sent shifted.
            unshifted += 24 - static_cast<std::size_t>(frames[i].shifted_chars);
            if (c.kind != 2) continue;
            // Once unshifted, a ShiftedHex line is a PackedHex line but for its two markers.
            std::string packed = frames[i].unshifted;
            // Index 4 is the marker and index 29 the terminator of a 30-character line.
            packed[4] = '|';
            packed[29] = '|';
            std::optional<Decoded> as_packed = decode_good(packed);
            ASSERT_TRUE(as_packed) << packed;
            EXPECT_EQ(as_packed->seq, frames[i].seq);
            EXPECT_EQ(as_packed->channels, frames[i].channels);
        }
        if (c.kind == 2) {
            // About half the characters of each ShiftedHex line are sent shifted.
            EXPECT_GT(shifted, 300 * 24 / 3);
            EXPECT_GT(unshifted, 300u * 24 / 3);
        } else {
            EXPECT_EQ(shifted, 0);
        }
    }
}

TEST(Framegen, MixesAllKindsByDefaultAndCyclesOnRequest) {
    std::vector<Decoded> mixed = decode_all(generate({"--lines", "200"}));
    std::set<int> kinds;
    for (const Decoded& frame : mixed) kinds.insert(frame.kind);
    // With 200 lines, every kind must turn up at least once.
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4}));

    std::vector<Decoded> cycled =
        decode_all(generate({"--lines", "9", "--kinds", "decimal,packed,spaced", "--cycle"}));
    ASSERT_EQ(cycled.size(), 9u);
    for (std::size_t i = 0; i < cycled.size(); ++i) {
        // The kinds follow the order named on the command line, 4, 1, 3, and repeat.
        EXPECT_EQ(cycled[i].kind, (std::array<int, 3>{4, 1, 3})[i % 3]) << "line " << i + 1;
    }
}

// ---- devices, times, sequence numbers, switch codes ----

struct DeviceCase {
    std::vector<std::string> args;
    std::vector<int> expected_order;
};

TEST(Framegen, WritesTheChosenDevicesInTurn) {
    const DeviceCase cases[] = {
        {{}, {0}},
        {{"--device", "7"}, {7}},
        {{"-d", "15"}, {15}},
        {{"--devices", "0,1,5"}, {0, 1, 5}},
        {{"--devices", "3-5,9"}, {3, 4, 5, 9}},
        {{"--devices", "0-15"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const DeviceCase& c : cases) {
        std::vector<std::string> args = c.args;
        // Switch codes off, so the device/switch field is the plain device number.
        args.insert(args.end(), {"--lines", "64", "--switch-every", "0"});
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<Decoded> frames = decode_all(generate(args));
        ASSERT_EQ(frames.size(), 64u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Line i is written by device number i modulo the list size, so "3-5,9" cycles 3, 4,
            // 5, 9.
            EXPECT_EQ(frames[i].dev_sw, c.expected_order[i % c.expected_order.size()]);
        }
    }
}

TEST(Framegen, WritesAsManyLinesAsAsked) {
    for (const char* count : {"0", "1", "1441", "5000"}) {
        TempDir dir;
        // Spoiled lines still count toward the total; "0" must give empty output, which splits
        // into no lines.
        RunResult run = run_framegen({"-n", count, "--bad-every", "7"}, dir);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(split_lines(run.out, "\n").size(), std::stoul(count));
    }
}

TEST(Framegen, AdvancesTheTimeOfEachDeviceAndWrapsAtMidnight) {
    std::vector<Decoded> frames = decode_all(
        generate({"--lines", "8", "--devices", "2,3", "--start", "23:58", "--step", "60"}));
    ASSERT_EQ(frames.size(), 8u);
    // The two devices take turns and each keeps its own clock, so each time appears twice;
    // midnight shows as 0 in hours * 100 + minutes.
    const int expected[] = {2358, 2358, 2359, 2359, 0, 0, 1, 1};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].hours * 100 + frames[i].minutes, expected[i]) << "line " << i + 1;
    }

    // Steps below a minute: the line shows the minute the frame falls in.
    frames = decode_all(generate({"--lines", "5", "--start", "09:30", "--step", "25"}));
    ASSERT_EQ(frames.size(), 5u);
    const int minutes[] = {30, 30, 30, 31, 31};  // 0, 25, 50, 75, 100 s after 09:30
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].hours, 9);
        EXPECT_EQ(frames[i].minutes, minutes[i]);
    }
}

TEST(Framegen, CountsSequenceNumbersPerDeviceAndWrapsThemPerKind) {
    std::vector<Decoded> frames =
        decode_all(generate({"--lines", "6", "--devices", "4,9", "--kinds", "spaced"}));
    ASSERT_EQ(frames.size(), 6u);
    // With devices 4 and 9 alternating, each device counts from 0 on its own: 0, 0, 1, 1, 2, 2.
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].seq, int(i / 2));

    struct WrapCase {
        const char* kind;
        std::size_t modulus;
    };
    const WrapCase wraps[] = {
        {"packed", 4096}, {"shifted", 4096}, {"spaced", 4096}, {"decimal", 10000}};
    for (WrapCase c : wraps) {
        SCOPED_TRACE(c.kind);
        frames = decode_all(generate(
            {"--lines", std::to_string(c.modulus + 2), "--kinds", c.kind, "--step", "1"}));
        ASSERT_EQ(frames.size(), c.modulus + 2);
        // The last line before the wrap holds the largest value; the next two start again at 0 and
        // 1.
        EXPECT_EQ(frames[c.modulus - 1].seq, int(c.modulus - 1));
        EXPECT_EQ(frames[c.modulus].seq, 0);
        EXPECT_EQ(frames[c.modulus + 1].seq, 1);
    }
}

TEST(Framegen, SetsASwitchCodeOnEveryNthLine) {
    std::vector<Decoded> frames =
        decode_all(generate({"--lines", "400", "--device", "5", "--switch-every", "4"}));
    ASSERT_EQ(frames.size(), 400u);
    std::set<int> codes;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The device/switch value is code * 16 + device, so with device 5 and code 2 the field
        // reads 37.
        EXPECT_EQ(frames[i].dev_sw % 16, 5);
        int code = frames[i].dev_sw / 16;
        // Only every fourth line carries a code, one from 1 to 3; the 100 such lines must show all
        // three.
        if ((i + 1) % 4 == 0) {
            EXPECT_GE(code, 1) << "line " << i + 1;
            EXPECT_LE(code, 3) << "line " << i + 1;
            codes.insert(code);
        } else {
            EXPECT_EQ(code, 0) << "line " << i + 1;
        }
    }
    EXPECT_EQ(codes, (std::set<int>{1, 2, 3}));
}

// ---- values ----

TEST(Framegen, WritesPlausibleReadingsOverADay) {
    std::vector<Decoded> frames =
        decode_all(generate({"--lines", "1440", "--kinds", "packed", "--seed", "11"}));
    ASSERT_EQ(frames.size(), 1440u);
    struct Range {
        double low;
        double high;
    };
    // Volts and amperes are counts / 256, degrees counts x 55 / 4096.
    const Range ranges[] = {{11.5, 12.5}, {4.8, 5.2}, {3.15, 3.45},
                            {0.0, 2.0},   {5.0, 35.0}, {5.0, 35.0}};
    // Start values beyond any reading, so the first frame sets both extremes.
    std::array<double, 6> lowest{1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
    std::array<double, 6> highest{-1e9, -1e9, -1e9, -1e9, -1e9, -1e9};
    int warmest_hour = 0;
    for (const Decoded& frame : frames) {
        for (std::size_t k = 0; k < 6; ++k) {
            // Channels 0 to 3 are counts / 256, so 12.0 V is 3072 counts; channels 4 and 5 are
            // counts * 55 / 4096, so 4095 counts is about 54.99 degrees.
            double unit = k < 4 ? frame.channels[k] / 256.0 : frame.channels[k] * 55.0 / 4096.0;
            EXPECT_GE(unit, ranges[k].low) << "channel " << k;
            EXPECT_LE(unit, ranges[k].high) << "channel " << k;
            // Strictly greater, so the hour kept is that of the first frame to reach the day's top
            // reading.
            if (k == 5 && unit > highest[5]) warmest_hour = frame.hours;
            lowest[k] = std::min(lowest[k], unit);
            highest[k] = std::max(highest[k], unit);
        }
    }
    // A daily curve, not a constant: the outside temperature swings by several degrees and
    // peaks in the afternoon, while the supplies stay close to their nominal voltage.
    EXPECT_GT(highest[5] - lowest[5], 5.0);
    EXPECT_GE(warmest_hour, 11);
    EXPECT_LE(warmest_hour, 17);
    EXPECT_GT(highest[0] - lowest[0], 0.1);
    EXPECT_GT(lowest[3], 0.5);
}

// ---- bad lines ----

struct FaultCase {
    const char* name;
    LineClass expected;
};

TEST(Framegen, SpoilsEveryNthLineInTheWayAsked) {
    const FaultCase cases[] = {
        {"marker", LineClass::BadMarker}, {"short", LineClass::Short},
        {"cut", LineClass::Cut},          {"time", LineClass::BadTime},
        {"end", LineClass::NoEnd},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines =
            generate({"--lines", "300", "--bad-every", "3", "--bad-kinds", c.name});
        ASSERT_EQ(lines.size(), 300u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Every third line counted from 1 must show exactly the fault asked for, and every
            // other line must be good.
            LineClass expected = (i + 1) % 3 == 0 ? c.expected : LineClass::Good;
            EXPECT_EQ(classify(lines[i]), expected) << "line " << i + 1 << ": '" << lines[i] << "'";
        }
    }
}

TEST(Framegen, MixesAllKindsOfBadLinesByDefault) {
    std::vector<std::string> lines = generate({"--lines", "500", "--bad-every", "5"});
    ASSERT_EQ(lines.size(), 500u);
    std::set<LineClass> seen;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LineClass found = classify(lines[i]);
        if ((i + 1) % 5 != 0) {
            EXPECT_EQ(found, LineClass::Good) << "line " << i + 1;
            continue;
        }
        EXPECT_NE(found, LineClass::Good) << "line " << i + 1;
        // Every spoiled line must fall into one of the five fault classes; Good and Unknown both
        // fail here.
        EXPECT_NE(found, LineClass::Unknown) << "line " << i + 1 << ": '" << lines[i] << "'";
        seen.insert(found);
    }
    // All five named faults, from BadMarker to NoEnd, must show up among the 100 spoiled lines.
    EXPECT_EQ(seen.size(), 5u);
}

// ---- output ----

struct LineEndCase {
    const char* name;
    std::string bytes;
};

TEST(Framegen, EndsLinesAsAsked) {
    const LineEndCase cases[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}, {"lfcr", "\n\r"}};
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunResult run = run_framegen({"--lines", "50", "--line-end", c.name}, dir);
        ASSERT_EQ(run.exit_code, 0);
        std::vector<std::string> lines = split_lines(run.out, c.bytes);
        EXPECT_EQ(lines.size(), 50u);
        for (const std::string& line : lines) {
            // After splitting at the chosen bytes, no stray CR or LF may remain, for example a CR
            // left from the wrong pairing.
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
            EXPECT_TRUE(decode_good(line)) << line;
        }
    }
}

TEST(Framegen, GivesTheSameBytesForTheSameSeed) {
    TempDir dir;
    const std::vector<std::string> args{"--lines", "2000", "--devices", "0-3", "--bad-every",
                                        "9", "--switch-every", "5", "--seed", "42"};
    // The directory is reused; each spawn truncates the captured stdout, so each result is read at
    // once.
    std::string to_stdout = run_framegen(args, dir).out;
    std::vector<std::string> to_file_args = args;
    to_file_args.insert(to_file_args.end(), {"--output", (dir.path() / "log.txt").string()});
    ASSERT_EQ(run_framegen(to_file_args, dir).exit_code, 0);
    EXPECT_EQ(read_file(dir.path() / "log.txt"), to_stdout);

    std::vector<std::string> other_seed = args;
    // The seed is the last argument, so only it changes.
    other_seed.back() = "43";
    EXPECT_NE(run_framegen(other_seed, dir).out, to_stdout);
}

TEST(Framegen, AppendsToAnExistingFile) {
    TempDir dir;
    std::string path = (dir.path() / "log.txt").string();
    ASSERT_EQ(run_framegen({"--lines", "3", "--output", path}, dir).exit_code, 0);
    std::string first = read_file(path);
    ASSERT_EQ(run_framegen({"--lines", "2", "--output", path, "--append"}, dir).exit_code, 0);
    std::string both = read_file(path);
    // The earlier bytes stay at the front unchanged, and the two new lines follow.
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(split_lines(both, "\n").size(), 5u);

    // Without --append the file is rewritten, leaving only the new line.
    ASSERT_EQ(run_framegen({"--lines", "1", "--output", path}, dir).exit_code, 0);
    EXPECT_EQ(split_lines(read_file(path), "\n").size(), 1u);
}

TEST(Framegen, KeepsAddingWholeLinesWhenLive) {
    TempDir dir;
    std::string path = (dir.path() / "live.txt").string();
    pid_t pid = spawn_framegen(
        {"--lines", "2", "--live", "0.02", "--start", "12:00", "--output", path}, dir);
    ASSERT_GT(pid, 0);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        text = read_file(path);
        // Each poll's text must end with a line end, or split_lines reports a failure, so a
        // half-written line seen at any poll is caught.
        if (split_lines(text, "\n").size() >= 6) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Terminated and reaped before checking, so no child outlives the test; the lines checked are
    // those of the last poll.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<Decoded> frames = decode_all(split_lines(text, "\n"));
    ASSERT_GE(frames.size(), 6u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].seq, int(i));
        // One device, so line i carries sequence number i and the minute i minutes after 12:00.
        EXPECT_EQ(frames[i].hours * 60 + frames[i].minutes, 12 * 60 + int(i));
    }
}

TEST(Framegen, RefusesBadArguments) {
    const std::vector<std::string> cases[] = {
        {"--lines", "-1"},        {"--lines", "many"},    {"--devices", "16"},
        {"--devices", "5-2"},     {"--device", ""},       {"--kinds", "packed,hex"},
        {"--start", "24:00"},     {"--start", "9.30"},    {"--line-end", "crcr"},
        {"--bad-kinds", "worse"}, {"--live", "0"},        {"--bogus"},
        {"stray"},                {"--lines"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        TempDir dir;
        RunResult run = run_framegen(args, dir);
        // Each bad argument must give exit code 2, nothing on stdout and a message starting with
        // the program's name.
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("framegen:"), std::string::npos);
    }
}

TEST(Framegen, ExplainsItsOptions) {
    TempDir dir;
    RunResult run = run_framegen({"--help"}, dir);
    EXPECT_EQ(run.exit_code, 0);
    for (const char* option : {"--lines", "--devices", "--device", "--kinds", "--start", "--step",
                               "--switch-every", "--bad-every", "--bad-kinds", "--seed",
                               "--line-end", "--append", "--live", "--output"}) {
        // Each option must be named somewhere in the help text.
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

}  // namespace
