// The routine's frame: memory running out anywhere in a routine is a critical error that ends
// the program after its message.
#include <gtest/gtest.h>

#include <new>

#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"

namespace {

using screen::HeadlessBackend;
using screen::ProgramEnded;

TEST(RunRoutine, OutOfMemoryIsCriticalErrorSevenAndEndsTheProgram) {
    HeadlessBackend backend;
    screen::Runtime runtime(backend);
    runtime.files.open_file("/dev/null", 1);
    bool went_on = false;
    try {
        runtime.run_routine([&] {
            throw std::bad_alloc();
            went_on = true;
        });
        ADD_FAILURE() << "the routine's frame went on after the memory ran out";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.exit_code, 0);
    }
    EXPECT_FALSE(went_on);
    ASSERT_EQ(backend.messages.size(), 1u);
    EXPECT_EQ(backend.messages[0].kind, screen::MessageKind::OK);
    EXPECT_EQ(backend.messages[0].caption, "Critical Error #7");
    EXPECT_EQ(backend.messages[0].text, "Out of memory");
    EXPECT_FALSE(runtime.files.is_open(1));  // the end closes every file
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
