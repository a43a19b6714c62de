// A bench for running a program's routine in a test: a temporary folder that is the working
// directory, the files the routine reads written into it, and the headless screen layer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/errors.h"
#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"

namespace testing_support {

// One error message of the routine, taken apart: "Unhandled Error #<error>" and
// "Line:<step>\n<description>\nContinue?".
struct ErrorReport {
    int error = 0;
    int step = 0;
    std::string description;

    // Compares the error and the step; a test checks the description apart where it matters.
    bool operator==(const ErrorReport& other) const {
        return error == other.error && step == other.step;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ErrorReport& report) {
    return out << "{error " << report.error << " at step " << report.step << "}";
}

// The error report a message shows, or one with error -1 when the message is of another form.
inline ErrorReport parse_error_report(const screen::HeadlessBackend::Message& message) {
    static constexpr std::string_view CAPTION = "Unhandled Error #";
    static constexpr std::string_view LINE = "Line:";
    ErrorReport report{-1, -1, {}};
    if (message.caption.rfind(CAPTION, 0) != 0 || message.text.rfind(LINE, 0) != 0) return report;
    const size_t first_break = message.text.find('\n');
    const size_t second_break = message.text.find('\n', first_break + 1);
    if (first_break == std::string::npos || second_break == std::string::npos ||
        message.text.substr(second_break + 1) != "Continue?")
        return report;
    report.error = std::stoi(message.caption.substr(CAPTION.size()));
    report.step = std::stoi(message.text.substr(LINE.size(), first_break - LINE.size()));
    report.description = message.text.substr(first_break + 1, second_break - first_break - 1);
    return report;
}

// Every message shown so far, as error reports.
inline std::vector<ErrorReport> error_reports(const screen::HeadlessBackend& backend) {
    std::vector<ErrorReport> all;
    for (const auto& message : backend.messages) all.push_back(parse_error_report(message));
    return all;
}

// Runs `body`; the exit code when the program ended inside it, nothing when it returned.
template <typename Body>
std::optional<int> ends_with(Body&& body) {
    try {
        body();
    } catch (const screen::ProgramEnded& ended) {
        return ended.exit_code;
    }
    return std::nullopt;
}

// The headless backend, with the end step's wait for a key in sight: where a window waits for
// a key typed after the prompt, `on_wait_for_key` runs (when set), to look at what the routine
// left and to stand for that key.
class KeyWaitBackend : public screen::HeadlessBackend {
public:
    std::function<void()> on_wait_for_key;
    void wait_for_key() override {
        if (on_wait_for_key) on_wait_for_key();
    }
};

class ProgramFixture : public ::testing::Test {
protected:
    // Each test case runs as its own process under ctest, so changing the working directory
    // cannot disturb another case.
    ProgramFixture() : previous_dir_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        // A routine that reports an error for ever ends the test instead of hanging it.
        backend.message_limit = 10000;
    }
    ~ProgramFixture() override { std::filesystem::current_path(previous_dir_); }

    // Writes (or rewrites) a file of the working directory.
    void write_file(const std::string& name, std::string_view bytes) { dir.write(name, bytes); }
    // Adds bytes at the end of a file, as a logger does.
    void append_file(const std::string& name, std::string_view bytes) {
        std::ofstream out(dir.path() / name, std::ios::binary | std::ios::app);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void remove_file(const std::string& name) { std::filesystem::remove(dir.path() / name); }

    // The lines, each ended by `line_end`.
    static std::string join_lines(const std::vector<std::string>& lines,
                                  std::string_view line_end = "\r\n") {
        std::string text;
        for (const std::string& line : lines) {
            text += line;
            text += line_end;
        }
        return text;
    }

    std::vector<ErrorReport> reports() const { return error_reports(backend); }
    template <typename Body>
    static std::optional<int> ends_with(Body&& body) {
        return testing_support::ends_with(std::forward<Body>(body));
    }

    void type_key(std::string key) { runtime.keyboard.push(std::move(key)); }

    std::string text_at(int row, int column, int length) const {
        return read_text(runtime.surface, row, column, length);
    }
    int colour_at(int row, int column, int length) const {
        return text_colour(runtime.surface, row, column, length);
    }
    int pixel(int x, int y) const { return runtime.surface.pixel(x, y); }

    TempDir dir;
    KeyWaitBackend backend;
    screen::Runtime runtime{backend};

private:
    std::filesystem::path previous_dir_;
};

}  // namespace testing_support
