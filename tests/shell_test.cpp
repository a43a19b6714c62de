// The command interpreter stand-in: which opener each command line stands for, and that a
// started opener is detached, in a session of its own, and reaped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Puts a stand-in for the desktop's opener first on the PATH: a script that runs `commands`,
// with $RECORD naming the file `record` in `dir`, into which it writes whole lines at once.
void fake_opener(const testing_support::TempDir& dir, const std::string& commands) {
    const std::filesystem::path record = dir.path() / "record";
    dir.write("xdg-open", "#!/bin/sh\nRECORD='" + record.string() + "'\n{\n" + commands +
                              "\n} > \"$RECORD.part\" && mv \"$RECORD.part\" \"$RECORD\"\n");
    std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = dir.path().string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
}

// The lines the stand-in recorded, once it has: waits with a bound generous enough for a busy
// machine. Nothing when it never did.
std::vector<std::string> recorded_lines(const testing_support::TempDir& dir) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(dir.path() / "record")) {
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(dir.path() / "record");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ShellOpener, StartsARecordingOpenerFromThePathAndLeavesNoChild) {
    testing_support::TempDir dir;
    fake_opener(dir, "printf '%s\\n' \"$@\"");
    shell::run_shell_command("CMD /C start KibHelp.htm");
    EXPECT_EQ(recorded_lines(dir), Words{"KibHelp.htm"});
    // The reaper collects the opener: no zombie child stays behind.
    EXPECT_TRUE(no_child_left());
}

// The opener leads a session of its own, so that a Ctrl+C or a hang-up from the terminal the
// program was started from, meant for the program, does not reach the editor or the page.
TEST(ShellOpener, TheOpenerRunsInASessionOfItsOwn) {
    testing_support::TempDir dir;
    // Its process id, then its session's: the sixth field of /proc/PID/stat (the second, the
    // script's name, holds no blank).
    fake_opener(dir, "echo $$\nset -- $(cat /proc/$$/stat)\necho $6");
    shell::run_shell_command("CMD /C start KibHelp.htm");
    const std::vector<std::string> ids = recorded_lines(dir);
    ASSERT_EQ(ids.size(), 2u) << "the opener did not record its ids";
    const pid_t opener = std::stoi(ids[0]), session = std::stoi(ids[1]);
    EXPECT_NE(session, getsid(0)) << "the opener runs in the test's own session";
    EXPECT_EQ(session, opener) << "the opener does not lead its session";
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
