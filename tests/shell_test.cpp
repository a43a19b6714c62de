// The command interpreter stand-in: which opener each command line stands for, and that a
// started opener is detached and reaped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/shell/shell.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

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
    bool reaped = false;
    for (int i = 0; i < 200 && !reaped; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reaped = waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
    }
    EXPECT_TRUE(reaped);
}

TEST(ShellOpener, AMissingOpenerIsNotReported) {
    setenv("PATH", "/nonexistent", 1);
    shell::run_shell_command("CMD /C start KibHelp.htm");  // returns quietly
}

}  // namespace
