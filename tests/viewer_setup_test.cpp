// "Kibraw.set": its fourteen items, the numbers kept as singles, overflow, files cut short,
// empty or missing, and what a failed item leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/viewer_fixture.h"

namespace {

using testing_support::ErrorReport;
using testing_support::EXAMPLE_SETTINGS;
using testing_support::ViewerFixture;

// What an earlier reload left, so that kept values can be told from new ones.
constexpr const char* OLD_SELECT = "Old";
// These values are ones no case reads from a file, so a field still holding them was left
// untouched by the failed or missing item.
constexpr float OLD_RADIUS = 7;
constexpr float OLD_TRACE = 3;
const std::string OLD_NAME = "Old";

// What read_viewer_setup_file should leave behind; names and traces hold six entries each, index n
// being channel n.
struct Expected {
    std::string device_select;
    float dot_radius;
    std::vector<std::string> names;
    std::vector<float> traces;
};

// The items are read in this order: the selection, the radius, then a name and a trace for each
// channel, fourteen in all, as the one-line case shows.
const Expected EXAMPLE = {"ALL", 2,
                          {"Supply", "Load", "Backup", "Current", "Inside", "Outside"},
                          {0, 1, 0, 0, 1, 0}};

// The example with its `changes` applied.
Expected example_with(std::function<void(Expected&)> changes) {
    // Working on a copy leaves EXAMPLE unchanged for the other cases.
    Expected e = EXAMPLE;
    changes(e);
    return e;
}

struct SetupCase {
    const char* name;
    std::optional<std::string> file;  // none: no "Kibraw.set"
    Expected expected;
    std::vector<ErrorReport> reports;
};

// For example, at_steps(52, 50, 57) gives eight reports of error 52, one at each step from 50
// through 57.
std::vector<ErrorReport> at_steps(int error, int first, int last) {
    std::vector<ErrorReport> all;
    for (int step = first; step <= last; ++step) all.push_back({error, step, {}});
    return all;
}

class ViewerSetupTest : public ViewerFixture {
protected:
    // Each test starts with the old values in place, so it can tell what a read kept from what it
    // set.
    void SetUp() override { leave_old_values(); }

    void leave_old_values() {
        viewer::ViewerSetupFile& setup = viewer().setup;
        setup.device_select = OLD_SELECT;
        setup.dot_radius = OLD_RADIUS;
        for (auto& channel : setup.channels) channel = {OLD_NAME, OLD_TRACE};
    }
};

TEST_F(ViewerSetupTest, ItemsAreReadInOrderWithTheirFailures) {
    const std::string ex(EXAMPLE_SETTINGS);
    const std::string all_old_names[6] = {OLD_NAME, OLD_NAME, OLD_NAME,
                                          OLD_NAME, OLD_NAME, OLD_NAME};
    std::vector<ErrorReport> missing = {{53, 47, {}}};
    for (const ErrorReport& r : at_steps(52, 50, 57)) missing.push_back(r);

    // ex.substr(8) drops "ALL\r\n2\r\n", the eight characters of the example's first two items, so
    // only the radius differs; 1E39 overflows a single and leaves the radius at 0 with error 6 at
    // step 51.
    const SetupCase cases[] = {
        {"example", ex, EXAMPLE, {}},
        {"one line, commas", "ALL,2,Supply,0,Load,1,Backup,0,Current,0,Inside,1,Outside,0",
         EXAMPLE, {}},
        {"radius 2.5", "ALL\r\n2.5\r\n" + ex.substr(8),
         example_with([](Expected& e) { e.dot_radius = 2.5f; }), {}},
        {"radius -3", "ALL\r\n-3\r\n" + ex.substr(8),
         example_with([](Expected& e) { e.dot_radius = -3; }), {}},
        {"radius &H10", "ALL\r\n&H10\r\n" + ex.substr(8),
         example_with([](Expected& e) { e.dot_radius = 16; }), {}},
        {"radius 1E39", "ALL\r\n1E39\r\n" + ex.substr(8),
         example_with([](Expected& e) { e.dot_radius = 0; }), {{6, 51, {}}}},
        {"radius -1E39", "ALL\r\n-1E39\r\n" + ex.substr(8),
         example_with([](Expected& e) { e.dot_radius = 0; }), {{6, 51, {}}}},
        {"trace of channel 2 1E39",
         "ALL,2,Supply,0,Load,1,Backup,1E39,Current,0,Inside,1,Outside,0",
         example_with([](Expected& e) { e.traces[2] = 0; }), {{6, 54, {}}}},
        {"selection between blanks and lower case", "  all  ,2,Supply,0,Load,1,Backup,0,"
                                                    "Current,0,Inside,1,Outside,0",
         example_with([](Expected& e) { e.device_select = "all"; }), {}},
        {"trace switches", "ALL,2,A,1.0,B,1E0,C,yes,D,,E,2,F,0.5",
         {"ALL", 2, {"A", "B", "C", "D", "E", "F"}, {1, 1, 0, 0, 2, 0.5f}}, {}},
        {"12 items", "ALL,2,Supply,0,Load,1,Backup,0,Current,0,Inside,1",
         example_with([](Expected& e) {
             // With only twelve items the sixth channel gets an empty name and keeps its old
             // trace, and error 62 is reported at step 57.
             e.names[5] = "";
             e.traces[5] = OLD_TRACE;
         }),
         {{62, 57, {}}}},
        {"13 items", "ALL,2,Supply,0,Load,1,Backup,0,Current,0,Inside,1,Outside",
         example_with([](Expected& e) { e.traces[5] = 0; }), {{62, 57, {}}}},
        {"items after the 14th and a byte 26", ex + "More,1\r\n\x1A" "junk",
         EXAMPLE, {}},
        {"empty file", "",
         {"", 0, {"", "", "", "", "", ""}, std::vector<float>(6, OLD_TRACE)},
         at_steps(62, 50, 57)},
        {"missing file", std::nullopt,
         {OLD_SELECT, 0, {all_old_names, all_old_names + 6}, std::vector<float>(6, OLD_TRACE)},
         missing},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old values, the messages and any earlier "Kibraw.set" are cleared before each case,
        // so the missing-file case finds no file.
        leave_old_values();
        backend.messages.clear();
        std::filesystem::remove("Kibraw.set");
        if (c.file) write_file("Kibraw.set", *c.file);

        viewer().read_viewer_setup_file();

        const viewer::ViewerSetupFile& setup = viewer().setup;
        EXPECT_EQ(reports(), c.reports);
        EXPECT_EQ(setup.device_select, c.expected.device_select);
        EXPECT_EQ(setup.dot_radius, c.expected.dot_radius);
        for (int n = 0; n < 6; ++n) {
            EXPECT_EQ(setup.channels[n].channel_name, c.expected.names[n]) << "channel " << n;
            EXPECT_EQ(setup.channels[n].lsb_trace, c.expected.traces[n]) << "channel " << n;
        }
        // The file is closed again, free for the FrameLog.
        EXPECT_FALSE(runtime().files.is_open(1));
    }
}

TEST_F(ViewerSetupTest, MessagesNameTheErrorAndTheStep) {
    viewer().read_viewer_setup_file();  // no "Kibraw.set"
    // Nine messages: error 53 at step 47, then error 52 at each of the eight steps 50 to 57.
    ASSERT_EQ(backend.messages.size(), 9u);
    EXPECT_EQ(backend.messages[0].caption, "Unhandled Error #53");
    EXPECT_EQ(backend.messages[0].text, "Line:47\nFile not found\nContinue?");
    EXPECT_EQ(backend.messages[1].caption, "Unhandled Error #52");
    EXPECT_EQ(backend.messages[1].text, "Line:50\nBad file name or number\nContinue?");
}

TEST_F(ViewerSetupTest, NoEndsTheProgramAtTheFirstMessage) {
    // Answering No to the first "Continue?" ends the program with code 0 before any further
    // message is shown.
    backend.answers = {false};
    EXPECT_EQ(ends_with([&] { viewer().read_viewer_setup_file(); }), 0);
    EXPECT_EQ(backend.messages.size(), 1u);
}

}  // namespace
