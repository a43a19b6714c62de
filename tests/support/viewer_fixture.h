// A bench for Kibraw's routine: a temporary working directory with "Kibraw.set" and a FrameLog,
// the headless screen layer with the program's arguments, and builders of FrameLog lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/errors.h"
#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"
#include "support/program_fixture.h"
#include "support/screen_reader.h"
#include "support/temp_dir.h"
#include "viewer/viewer.h"

namespace testing_support {

// A PackedHex line: the time text, then seq, dev_sw and the six channels as three hexadecimal
// digits each, and the end marker.
inline std::string packed_hex_line(std::string_view time, int seq, int dev_sw,
                                   const int (&channels)[6]) {
    char fields[32];
    std::snprintf(fields, sizeof fields, "%03X%03X%03X%03X%03X%03X%03X%03X", seq & 0xFFF,
                  dev_sw & 0xFFF, channels[0] & 0xFFF, channels[1] & 0xFFF, channels[2] & 0xFFF,
                  channels[3] & 0xFFF, channels[4] & 0xFFF, channels[5] & 0xFFF);
    return std::string(time) + "|" + fields + "|";
}

// A SpacedDecimal line from its eight four-character field texts (seq, dev_sw, channels 0 to
// 5), with blanks between the fields and ">" at column 45.
inline std::string spaced_decimal_line(std::string_view time, const std::string_view (&fields)[8]) {
    std::string line = std::string(time) + "<";
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fields[i].size(), 4u) << "field " << i;
        line += fields[i];
        line += i < 7 ? " " : ">";
    }
    return line;
}

// The example settings: every device, radius 2, traces on for channels 1 and 4.
constexpr std::string_view EXAMPLE_SETTINGS =
    "ALL\r\n2\r\nSupply,0\r\nLoad,1\r\nBackup,0\r\nCurrent,0\r\nInside,1\r\nOutside,0\r\n";

class ViewerFixture : public ::testing::Test {
protected:
    // Each test case runs as its own process under ctest, so changing the working directory
    // cannot disturb another case.
    ViewerFixture() : previous_dir_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
        backend.message_limit = 10000;
        start_with({"log.txt"});
    }
    ~ViewerFixture() override { std::filesystem::current_path(previous_dir_); }

    // A fresh routine with these program arguments (nothing started yet).
    void start_with(std::vector<std::string> arguments) {
        viewer_.reset();
        runtime_ = std::make_unique<screen::Runtime>(backend, std::move(arguments));
        viewer_ = std::make_unique<viewer::Viewer>(*runtime_);
    }

    screen::Runtime& runtime() { return *runtime_; }
    viewer::Viewer& viewer() { return *viewer_; }
    const screen::Surface& surface() const { return runtime_->surface; }

    void write_file(const std::string& name, std::string_view bytes) { dir.write(name, bytes); }
    static std::string join_lines(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    }

    // Decodes, shows and plots one line as a replay of that line does, with the selection that
    // the settings hold now.
    void process(const std::string& line) {
        viewer().select_devices();
        viewer().frame.frame_complete = 0;
        viewer().frame_line = line;
        viewer().process_line();
    }

    std::vector<ErrorReport> reports() const { return error_reports(backend); }
    template <typename Body>
    static std::optional<int> ends_with(Body&& body) {
        return testing_support::ends_with(std::forward<Body>(body));
    }

    std::string text_at(int row, int column, int length) const {
        return read_text(surface(), row, column, length);
    }
    int colour_at(int row, int column, int length) const {
        return text_colour(surface(), row, column, length);
    }
    int pixel(int x, int y) const { return surface().pixel(x, y); }

    TempDir dir;
    screen::HeadlessBackend backend;

private:
    std::filesystem::path previous_dir_;
    std::unique_ptr<screen::Runtime> runtime_;
    std::unique_ptr<viewer::Viewer> viewer_;
};

}  // namespace testing_support
