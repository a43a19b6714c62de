// The routine's frame: memory running out anywhere in a routine is a critical error that ends
// the program after its message.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"
#include "support/temp_dir.h"

namespace {

using screen::FileOperation;
using screen::FileTable;
using screen::HeadlessBackend;
using screen::ProgramEnded;

// An allocation that fails inside the file layer, at the first system call of one kind after
// the routine has started: the layer's test hook runs inside each such call, where the layer's
// own allocations (a read buffer, a line's text) are made. Each case names a place where the
// layer catches its own errors on the way out, and so might catch this one too.
struct RefusedAllocation {
    const char* name;
    // What file number 1 holds when it is opened, before the routine, and what the logger
    // appends then.
    std::string opened, appended;
    FileOperation refused;
    // The step's work, whose call of the kind `refused` fails.
    std::function<void(FileTable&, const std::string& other_file)> step;
};

const RefusedAllocation REFUSED_ALLOCATIONS[] = {
    {"opening a file", "", "", FileOperation::OPEN,
     [](FileTable& files, const std::string& other) { files.open_file(other, 2); }},
    {"the end test's size", "", "", FileOperation::SIZE_TEST,
     [](FileTable& files, const std::string&) { files.end_of_file(1); }},
    {"the refill that finds a line end's partner", "a\r", "\nb\n", FileOperation::READ,
     [](FileTable& files, const std::string&) {
         std::string line;
         files.line_input_from_file(1, line);
     }},
};

TEST(RunRoutine, OutOfMemoryIsCriticalErrorSevenAndEndsTheProgram) {
    testing_support::TempDir dir;
    const std::string other = dir.write("other.txt", "x\n").string();
    for (const RefusedAllocation& c : REFUSED_ALLOCATIONS) {
        SCOPED_TRACE(c.name);
        const std::string log = dir.write("log.txt", c.opened).string();
        HeadlessBackend backend;
        screen::Runtime runtime(backend);
        runtime.files.open_file(log, 1);
        dir.write("log.txt", c.opened + c.appended);
        bool armed = false;
        runtime.files.hooks.stall = [&](FileOperation operation) {
            if (operation == c.refused && armed) {
                armed = false;
                throw std::bad_alloc();
            }
        };
        // The step's work returns when nothing fails, and the routine then goes on; so it does
        // if anything between the failed call and the routine's frame swallows the failure.
        bool went_on = false;
        try {
            runtime.run_routine([&] {
                armed = true;
                runtime.step(260, [&] { c.step(runtime.files, other); });
                went_on = true;
                runtime.step(261, [] {});
            });
            ADD_FAILURE() << "the routine's frame returned after the memory ran out";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.exit_code, 0);
        }
        EXPECT_FALSE(armed) << "the refused call was never made";
        EXPECT_FALSE(went_on);
        ASSERT_EQ(backend.messages.size(), 1u);
        EXPECT_EQ(backend.messages[0].kind, screen::MessageKind::OK);
        EXPECT_EQ(backend.messages[0].caption, "Critical Error #7");
        EXPECT_EQ(backend.messages[0].text, "Out of memory");
        EXPECT_FALSE(runtime.files.is_open(1));  // the end closes every file
        EXPECT_FALSE(runtime.files.is_open(2));
    }
}

TEST(RunRoutine, ARoutineThatReturnsShowsNothing) {
    HeadlessBackend backend;
    screen::Runtime runtime(backend);
    int runs = 0;
    runtime.run_routine([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(backend.messages.empty());
}

}  // namespace
