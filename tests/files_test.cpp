// Numbered input files: opening and its error causes, the end-of-file test and line input,
// with the line ends, the byte 26, the buffer's edges and a file that grows while it is read.
#include "platform/screen/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/screen/errors.h"
#include "platform/screen/input_file.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace {

using testing_support::error_of;

using namespace std::string_literals;
using screen::BasicError;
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

TEST_F(FilesTest, UnreadableFileIsPermissionDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "file modes do not stop root from reading";
    const std::string path = write("locked.txt", "a\n");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(error_of([&] { files_.open_file(path, 1); }), screen::PERMISSION_DENIED);
    EXPECT_FALSE(files_.is_open(1));
}

TEST_F(FilesTest, FailedFirstReadLeavesTheFileOpen) {
    // Reading the start of this process's own memory image fails with an I/O error.
    std::string line = "previous";
    EXPECT_EQ(error_of([&] { files_.open_file("/proc/self/mem", 1); }),
              screen::PATH_FILE_ACCESS_ERROR);
    EXPECT_TRUE(files_.is_open(1));
    EXPECT_EQ(error_of([&] { files_.line_input_from_file(1, line); }),
              screen::PATH_FILE_ACCESS_ERROR);
    EXPECT_EQ(line, "previous");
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

}  // namespace
