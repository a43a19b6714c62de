// The command interpreter stand-in: which opener each command line stands for, and that a
// started opener is detached and reaped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/shell/shell.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

// Waits, with a bound generous enough for a busy machine, until this process has no child
// left, running or ended and not yet reaped. It only looks (WNOWAIT): reaping here would hide
// a child that the code under test leaves behind.
bool no_child_left() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD)
            return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct OpenerCase {
    const char* line;
    std::optional<Words> opener;
};

const OpenerCase OPENER_CASES[] = {
    {"CMD /C start notepad Kibplot.set", Words{"xdg-open", "Kibplot.set"}},
    {"CMD /C start KibHelp.htm", Words{"xdg-open", "KibHelp.htm"}},
    {"cmd /c START notepad my settings.set", Words{"xdg-open", "my settings.set"}},
    // The file name is passed as one argument, whatever it holds: never a shell's words.
    {"CMD /C start notepad a;rm -rf x", Words{"xdg-open", "a;rm -rf x"}},
    {"CMD /C start", std::nullopt},
    {"CMD /C dir", std::nullopt},
    {"notepad Kibplot.set", std::nullopt},
};

TEST(ShellOpener, EachLineStandsForItsOpener) {
    for (const OpenerCase& c : OPENER_CASES) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(shell::opener_for(c.line), c.opener);
    }
}

TEST(ShellOpener, StartsARecordingOpenerFromThePathAndLeavesNoChild) {
    testing_support::TempDir dir;
    std::filesystem::path record = dir.path() / "record";
    dir.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
    std::string path = dir.path().string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);

    shell::run_shell_command("CMD /C start KibHelp.htm");
    std::string recorded;
    for (int i = 0; i < 200 && recorded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, recorded);
    }
    EXPECT_EQ(recorded, "KibHelp.htm");
    // The reaper collects the opener: no zombie child stays behind.
    EXPECT_TRUE(no_child_left());
}

TEST(ShellOpener, AMissingOpenerIsNotReported) {
    setenv("PATH", "/nonexistent", 1);
    // Whatever tried to start it (this process or a child) would write to these.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    shell::run_shell_command("CMD /C start KibHelp.htm");
    const bool no_child = no_child_left();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(no_child);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

}  // namespace
