// Numbered input files: opening and its error causes, the end-of-file test and line input,
// with the line ends, the byte 26, the buffer's edges and a file that grows while it is read.
#include "platform/screen/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/errors.h"
#include "platform/screen/input_file.h"
#include "support/bounded_child.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"
#include "support/unreadable_file.h"

namespace {

using testing_support::error_of;

using namespace std::string_literals;
using screen::StepError;
using screen::FileTable;
using screen::InputFile;

constexpr std::size_t BUFFER = InputFile::BUFFER_SIZE;

class FilesTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        return dir_.write(name, bytes).string();
    }

    void append(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << bytes;
    }

    // Reads the way a replay does: an end-of-file test before every line.
    std::vector<std::string> read_all(int number = 1) {
        std::vector<std::string> lines;
        std::string line;
        while (!files_.end_of_file(number)) {
            files_.line_input_from_file(number, line);
            lines.push_back(line);
        }
        return lines;
    }

    testing_support::TempDir dir_;
    FileTable files_;
};

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(FilesTest, LineInputSplitsAtEveryLineEnd) {
    const LineCase cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF CR", "a\n\rb\n\r", {"a", "b"}},
        {"empty lines", "a\r\n\r\nb\n\nc\r\rd\n\r\n\re", {"a", "", "b", "", "c", "", "d", "", "e"}},
        {"last line without end", "a\nlast", {"a", "last"}},
        {"blanks and other bytes stay", "  x\t\0y \n"s, {"  x\t\0y "s}},
        {"byte 26 ends the line and the data", "a\nb\x1A" "c\nd\n", {"a", "b"}},
        {"byte 26 first", "\x1A" "a\n", {}},
        {"empty file", "", {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        files_.open_file(write("log.txt", c.bytes), 1);
        EXPECT_EQ(read_all(), c.lines);
        files_.close_file(1);
    }
}

TEST_F(FilesTest, LineInputAcrossTheBufferEdge) {
    const std::string full(BUFFER - 1, 'x');
    const std::string longer(3 * BUFFER + 5, 'y');
    const LineCase cases[] = {
        {"CR LF cut by the refill", full + "\r\nnext", {full, "next"}},
        {"LF CR cut by the refill", full + "\n\rnext", {full, "next"}},
        {"two CR are two line ends", full + "\r\rnext", {full, "", "next"}},
        {"line longer than the buffer", longer + "\nz", {longer, "z"}},
        {"byte 26 first in the next buffer", full + "\n\x1A" "more\n", {full}},
        {"line end last in the buffer", full + "\n", {full}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        files_.open_file(write("log.txt", c.bytes), 1);
        EXPECT_EQ(read_all(), c.lines);
        files_.close_file(1);
    }
}

// `count` lines of 14 characters, the first `longer` characters longer; each names itself, so
// that a line read twice or skipped shows.
std::vector<std::string> numbered_lines(std::size_t count, std::size_t longer) {
    std::vector<std::string> lines;
    for (std::size_t n = 0; n < count; ++n) {
        std::string line = "line " + std::to_string(n);
        line.resize(14 + (n == 0 ? longer : 0), '-');
        lines.push_back(line);
    }
    return lines;
}

// A byte 26 that comes first in the next buffer, however the buffer before it ended: with a
// whole line end, with a line end cut in two, with a one-byte line end, with a last line
// without its end. The data ends there: the end test turns true after the last line, and no
// read before it finds nothing left; only a read after the end does.
TEST_F(FilesTest, Byte26FirstInTheNextBufferEndsTheData) {
    static_assert(BUFFER % 16 == 0 && BUFFER % 15 == 1);
    const struct {
        const char* name;
        std::size_t count, longer;  // the lines, as numbered_lines makes them
        std::string line_end;
        bool last_ended;  // the last line has its line end
        std::size_t byte_26_at;
    } cases[] = {
        {"CR LF last in the buffer", BUFFER / 16, 0, "\r\n", true, BUFFER},
        {"LF CR last in the buffer", BUFFER / 16, 0, "\n\r", true, BUFFER},
        {"CR LF cut by the buffer's end", BUFFER / 16, 1, "\r\n", true, BUFFER + 1},
        {"CR last in the buffer", BUFFER / 15, 1, "\r", true, BUFFER},
        {"LF last in the buffer", BUFFER / 15, 1, "\n", true, BUFFER},
        {"a last line without its end fills the buffer", BUFFER / 16, 2, "\r\n", false, BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = numbered_lines(c.count, c.longer);
        std::string data;
        for (const std::string& line : lines) data += line + c.line_end;
        if (!c.last_ended) data.resize(data.size() - c.line_end.size());
        ASSERT_EQ(data.size(), c.byte_26_at);
        files_.open_file(write("log.txt", data + '\x1A' + "never read\r\n"), 1);

        std::string line;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            ASSERT_FALSE(files_.end_of_file(1)) << "before line " << n;
            ASSERT_EQ(error_of([&] { files_.line_input_from_file(1, line); }), 0) << "line " << n;
            ASSERT_EQ(line, lines[n]) << "line " << n;
        }
        EXPECT_TRUE(files_.end_of_file(1));
        EXPECT_TRUE(files_.end_of_file(1));
        EXPECT_EQ(error_of([&] { files_.line_input_from_file(1, line); }),
                  screen::INPUT_PAST_END_OF_FILE);
        EXPECT_EQ(line, "");
        files_.close_file(1);
    }
}

TEST_F(FilesTest, ManyLinesWithMixedEndsOverSeveralBuffers) {
    const char* const ends[] = {"\n", "\r", "\r\n", "\n\r"};
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < 40000; ++i) {
        expected.push_back("frame " + std::to_string(i) + std::string(i % 7, '|'));
        bytes += expected.back() + ends[i % 4];
    }
    ASSERT_GT(bytes.size(), 4 * BUFFER);
    files_.open_file(write("log.txt", bytes), 1);
    EXPECT_EQ(read_all(), expected);
}

TEST_F(FilesTest, LinesAppendedAfterTheEndAreRead) {
    const std::string path = write("log.txt", "a\n");
    files_.open_file(path, 1);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"a"}));
    append(path, "b\nc");
    EXPECT_EQ(read_all(), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(files_.end_of_file(1));
}

TEST_F(FilesTest, LineEndCompletedByTheWriterLaterCountsOnce) {
    const std::string path = write("log.txt", "a\r");
    files_.open_file(path, 1);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"a"}));
    append(path, "\nb\n");
    EXPECT_EQ(read_all(), (std::vector<std::string>{"b"}));
}

TEST_F(FilesTest, ReadingPastTheEndEmptiesTheLine) {
    const LineCase cases[] = {
        {"empty file", "", {}},
        {"after the last line", "a\n", {"a"}},
        {"after a byte 26", "a\x1A" "b\n", {"a"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        files_.open_file(write("log.txt", c.bytes), 1);
        std::string line;
        for (const std::string& expected : c.lines) {
            files_.line_input_from_file(1, line);
            EXPECT_EQ(line, expected);
        }
        EXPECT_TRUE(files_.end_of_file(1));
        line = "previous";
        EXPECT_EQ(error_of([&] { files_.line_input_from_file(1, line); }),
                  screen::INPUT_PAST_END_OF_FILE);
        EXPECT_EQ(line, "");
        files_.close_file(1);
    }
}

// The lines of a file by the line rules: the data ends at the first byte 26; CR, LF, CR LF and
// LF CR each end a line; a last line without a line end ends with the data.
std::vector<std::string> lines_by_the_rules(const std::string& bytes) {
    const std::string data = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t end = data.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(data.substr(at));
            break;
        }
        lines.push_back(data.substr(at, end - at));
        const char partner = data[end] == '\r' ? '\n' : '\r';
        at = end + 1;
        if (at < data.size() && data[at] == partner) ++at;
    }
    return lines;
}

// Random lines of random bytes and lengths, longer and shorter than the one before, a few longer
// than the buffer, with all four line ends, read with none, one or two end tests before each
// read, over several buffers.
TEST_F(FilesTest, RandomLinesReadAsTheLineRulesSplitThem) {
    const char* const ends[] = {"\n", "\r", "\r\n", "\n\r"};
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::string bytes;
        // The last buffer holds many lines too, not only the last one or two.
        while (bytes.size() < 3 * BUFFER + BUFFER / 2) {
            const int kind = std::uniform_int_distribution<int>(0, 999)(random);
            const std::size_t length = kind < 2 ? BUFFER + kind * 7 : kind < 100 ? 0 : kind % 90;
            for (std::size_t i = 0; i < length; ++i) {
                char c;
                do c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
                while (c == '\r' || c == '\n' || c == '\x1A');
                bytes += c;
            }
            bytes += ends[std::uniform_int_distribution<int>(0, 3)(random)];
        }
        if (seed == 2) bytes += "last line without its end";
        // The end of the data well inside a line, and so inside a block of the search.
        if (seed == 3)
            bytes +=
                "cut short by the end of the data, well inside\x1A"
                "never read, however long\n";
        if (seed == 4) bytes.insert(bytes.size() / 2, "\x1A");
        const std::vector<std::string> expected = lines_by_the_rules(bytes);

        files_.open_file(write("log.txt", bytes), 1);
        std::string line;
        for (std::size_t n = 0; n < expected.size(); ++n) {
            const int tests = std::uniform_int_distribution<int>(0, 2)(random);
            for (int t = 0; t < tests; ++t)
                ASSERT_FALSE(files_.end_of_file(1)) << "before line " << n;
            files_.line_input_from_file(1, line);
            ASSERT_EQ(line, expected[n]) << "line " << n;
        }
        // A read after the last line, without an end test, finds nothing left.
        line = "previous";
        EXPECT_EQ(error_of([&] { files_.line_input_from_file(1, line); }),
                  screen::INPUT_PAST_END_OF_FILE);
        EXPECT_EQ(line, "");
        EXPECT_TRUE(files_.end_of_file(1));
        files_.close_file(1);
    }
}

TEST_F(FilesTest, ClosedNumberRaisesBadFileNumber) {
    std::string line = "previous";
    EXPECT_EQ(error_of([&] { files_.end_of_file(1); }), screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(error_of([&] { files_.line_input_from_file(1, line); }),
              screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(line, "previous");

    files_.open_file(write("log.txt", "a\n"), 1);
    files_.close_file(1);
    EXPECT_FALSE(files_.is_open(1));
    EXPECT_EQ(error_of([&] { files_.end_of_file(1); }), screen::BAD_FILE_NAME_OR_NUMBER);
}

TEST_F(FilesTest, OpenFailsByItsCause) {
    write("present.txt", "a\n");
    write("folder/inside.txt", "a\n");
    const std::string base = dir_.path().string() + "/";
    struct OpenCase {
        const char* name;
        std::string path;
        int error;
    } const cases[] = {
        {"missing file", base + "absent.txt", screen::FILE_NOT_FOUND},
        {"missing folder", base + "nowhere/absent.txt", screen::PATH_NOT_FOUND},
        {"file used as a folder", base + "present.txt/absent.txt", screen::PATH_NOT_FOUND},
        {"folder", base + "folder", screen::PERMISSION_DENIED},
        {"lone backslash names the root folder", "\\", screen::PERMISSION_DENIED},
        {"empty path", "", screen::FILE_NOT_FOUND},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] { files_.open_file(c.path, 1); }), c.error);
        EXPECT_FALSE(files_.is_open(1));
    }
}

// A file whose mode lets nobody read it, opened by a user who is not its owner (root gives up
// its privileges for it): the open is refused. A readable file beside it opens, so the folder
// itself is no hindrance.
TEST_F(FilesTest, UnreadableFileIsPermissionDenied) {
    const std::string readable = write("open.txt", "a\n");
    const std::string locked = write("locked.txt", "a\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    testing_support::let_everyone_pass(dir_.path());
    const std::optional<std::string> result = testing_support::in_unprivileged_child([&] {
        FileTable files;
        const int readable_error = error_of([&] { files.open_file(readable, 1); });
        const int locked_error = error_of([&] { files.open_file(locked, 2); });
        return "readable " + std::to_string(readable_error) + ", locked " +
               std::to_string(locked_error) + (files.is_open(2) ? ", open" : ", not open");
    });
    ASSERT_TRUE(result.has_value()) << "did not end in time or within its memory";
    EXPECT_EQ(*result, "readable 0, locked 70, not open");
}

// What an open and a line read of an unreadable file give, as "open 75, open, read 75
// 'previous'": each error number, whether the number is open, and the line.
std::string open_and_read_unreadable(const std::string& path) {
    FileTable files;
    std::string line = "previous";
    std::string out = "open " + std::to_string(error_of([&] { files.open_file(path, 1); }));
    out += files.is_open(1) ? ", open" : ", not open";
    out += ", read " + std::to_string(error_of([&] { files.line_input_from_file(1, line); }));
    return out + " '" + line + "'";
}

TEST_F(FilesTest, FailedFirstReadLeavesTheFileOpen) {
    testing_support::expect_from_unreadable_file(open_and_read_unreadable,
                                                 "open 75, open, read 75 'previous'");
}

TEST_F(FilesTest, BackslashSeparatesFolders) {
    write("sub/inner/log.txt", "hello\r\n");
    files_.open_file(dir_.path().string() + "\\sub\\inner\\log.txt", 1);
    EXPECT_EQ(read_all(), (std::vector<std::string>{"hello"}));
}

TEST_F(FilesTest, FileNumbers) {
    const std::string first = write("first.txt", "first\n");
    const std::string second = write("second.txt", "second\n");
    EXPECT_EQ(error_of([&] { files_.open_file(first, 0); }), screen::BAD_FILE_NAME_OR_NUMBER);
    EXPECT_EQ(error_of([&] { files_.open_file(first, 256); }), screen::BAD_FILE_NAME_OR_NUMBER);

    files_.open_file(first, 1);
    files_.open_file(second, FileTable::MAX_FILE_NUMBER);
    EXPECT_EQ(error_of([&] { files_.open_file(second, 1); }), 55);  // already open
    EXPECT_EQ(read_all(1), (std::vector<std::string>{"first"}));
    EXPECT_EQ(read_all(FileTable::MAX_FILE_NUMBER), (std::vector<std::string>{"second"}));

    files_.close_file(2);  // not open: nothing happens
    files_.close_all();
    EXPECT_FALSE(files_.is_open(1));
    EXPECT_FALSE(files_.is_open(FileTable::MAX_FILE_NUMBER));

    files_.open_file(second, 1);
    EXPECT_EQ(read_all(1), (std::vector<std::string>{"second"}));
}

// What one open, end test and line read of `path` give, as "open 0, end 1, read 62 ''":
// each error number (0 for none, "-" for an end test that gave no answer) and the line.
std::string open_end_and_read(const std::string& path) {
    FileTable files;
    std::string result = "open " + std::to_string(error_of([&] { files.open_file(path, 1); }));
    if (!files.is_open(1)) return result;
    bool at_end = false;
    const int end_error = error_of([&] { at_end = files.end_of_file(1); });
    result += ", end " + (end_error != 0 ? std::to_string(end_error) : std::to_string(at_end));
    std::string line = "previous";
    const int read_error = error_of([&] { files.line_input_from_file(1, line); });
    return result + ", read " + std::to_string(read_error) + " '" + line + "'";
}

// A listening socket bound to `path`, for as long as the object lives.
class SocketFile {
public:
    explicit SocketFile(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 1) == 0;
    }
    ~SocketFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// Files that are no ordinary files go by their size, as an ordinary file does: a device, a
// FIFO or a socket has none, so it is empty at once, whatever it would hand out; and no open
// waits for a writer. Each case runs bounded, as the faults it guards against would read for
// ever or wait for ever.
TEST_F(FilesTest, FilesWithoutASizeAreEmptyAtOnce) {
    const std::string base = dir_.path().string() + "/";
    ASSERT_EQ(::mkfifo((base + "lonely.fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((base + "written.fifo").c_str(), 0600), 0);
    // A writer that stays open and has already written a line: opened for reading and
    // writing, so that its own open does not wait for a reader.
    const int writer = ::open((base + "written.fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string frame = "0930|01A021800400C00FFF1234AB|\r\n";
    ASSERT_EQ(::write(writer, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    std::filesystem::create_symlink("loop.b", base + "loop.a");
    std::filesystem::create_symlink("loop.a", base + "loop.b");
    write("folder/inside.txt", "a\n");
    SocketFile socket(base + "listening.sock");
    ASSERT_TRUE(socket.bound());

    struct SpecialCase {
        const char* name;
        std::string path;
        std::string result;
    } const cases[] = {
        {"/dev/null", "/dev/null", "open 0, end 1, read 62 ''"},
        {"/dev/zero: zeros without end", "/dev/zero", "open 0, end 1, read 62 ''"},
        {"/dev/full", "/dev/full", "open 0, end 1, read 62 ''"},
        {"a file of the kernel without a size", "/proc/self/mem", "open 0, end 1, read 62 ''"},
        {"FIFO without a writer", base + "lonely.fifo", "open 0, end 1, read 62 ''"},
        {"FIFO whose writer stays open", base + "written.fifo", "open 0, end 1, read 62 ''"},
        {"socket", base + "listening.sock", "open 68"},
        {"folder", base + "folder", "open 70"},
        {"link loop", base + "loop.a", "open 76"},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> result =
            testing_support::in_bounded_child([&] { return open_end_and_read(c.path); });
        ASSERT_TRUE(result.has_value()) << "did not end in time or within its memory";
        EXPECT_EQ(*result, c.result);
    }
    ::close(writer);
}

// Every refill takes the size again: a file that grows between refills, also in the middle
// of a line, is read on to its new end.
TEST_F(FilesTest, SizeIsTakenAgainAtEveryRefill) {
    const std::string path = write("log.txt", "abc");
    files_.open_file(path, 1);  // reads the three bytes there are
    append(path, "def\r\nghi\r\n");
    std::string line;
    EXPECT_FALSE(files_.end_of_file(1));
    files_.line_input_from_file(1, line);
    EXPECT_EQ(line, "abcdef");
    files_.line_input_from_file(1, line);
    EXPECT_EQ(line, "ghi");
    EXPECT_TRUE(files_.end_of_file(1));
    append(path, "jkl");
    EXPECT_FALSE(files_.end_of_file(1));
    files_.line_input_from_file(1, line);
    EXPECT_EQ(line, "jkl");
    EXPECT_TRUE(files_.end_of_file(1));
}

// The open's causes, by what the user should do about them: mend the path (76), get the
// right to read (70), see to the device (68); anything else reads as a missing file (53).
TEST(OpenErrors, EveryCauseGivesOneOfTheFourErrors) {
    testing_support::TempDir dir;
    dir.write("present.txt", "a\n");
    const std::string missing_in_folder = (dir.path() / "absent.txt").string();
    struct ErrnoCase {
        int cause;
        int error;
    } const cases[] = {
        {ENOENT, screen::FILE_NOT_FOUND},        {ENOTDIR, screen::PATH_NOT_FOUND},
        {ELOOP, screen::PATH_NOT_FOUND},         {ENAMETOOLONG, screen::PATH_NOT_FOUND},
        {EACCES, screen::PERMISSION_DENIED},     {EPERM, screen::PERMISSION_DENIED},
        {EAGAIN, screen::PERMISSION_DENIED},     {EIO, screen::DEVICE_UNAVAILABLE},
        {ENXIO, screen::DEVICE_UNAVAILABLE},     {ENODEV, screen::DEVICE_UNAVAILABLE},
        {ENOMEDIUM, screen::DEVICE_UNAVAILABLE}, {EBUSY, screen::DEVICE_UNAVAILABLE},
        {EMFILE, screen::FILE_NOT_FOUND},        {ENFILE, screen::FILE_NOT_FOUND},
        {ENOMEM, screen::FILE_NOT_FOUND},        {EOVERFLOW, screen::FILE_NOT_FOUND},
        {EINVAL, screen::FILE_NOT_FOUND},        {EFBIG, screen::FILE_NOT_FOUND},
        {ETXTBSY, screen::FILE_NOT_FOUND},       {EROFS, screen::FILE_NOT_FOUND},
    };
    for (const ErrnoCase& c : cases) {
        SCOPED_TRACE(std::strerror(c.cause));
        EXPECT_EQ(screen::open_error(c.cause, missing_in_folder), c.error);
    }
    // A name too long, for real: longer than any folder entry may be.
    FileTable files;
    const std::string long_name = (dir.path() / std::string(300, 'x')).string();
    EXPECT_EQ(error_of([&] { files.open_file(long_name, 1); }), screen::PATH_NOT_FOUND);
    const std::string long_path = dir.path().string() + std::string(5000, '/') + "present.txt";
    EXPECT_EQ(error_of([&] { files.open_file(long_path, 1); }), screen::PATH_NOT_FOUND);
    EXPECT_FALSE(files.is_open(1));
}

}  // namespace
