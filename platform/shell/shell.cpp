// Starting the desktop's opener for the files Kibplot's menu names.
#include "platform/shell/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <strings.h>

#include <thread>

extern char** environ;

namespace shell {

namespace {

constexpr const char* OPENER = "xdg-open";

// Takes the next blank-separated word off the front of `rest`; false when it is not `word`
// (compared without regard to case, as the interpreter does).
bool take_word(std::string& rest, const char* word) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    size_t end = rest.find(' ', start);
    std::string found = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (strcasecmp(found.c_str(), word) != 0) return false;
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> opener_for(const std::string& command_line) {
    std::string rest = command_line;
    if (!take_word(rest, "CMD") || !take_word(rest, "/C") || !take_word(rest, "start"))
        return std::nullopt;
    std::string with_editor = rest;
    // The desktop's opener picks the text editor for a settings file itself.
    if (take_word(with_editor, "notepad")) rest = with_editor;
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    return std::vector<std::string>{OPENER, rest.substr(start)};
}

void run_shell_command(const std::string& command_line) {
    std::optional<std::vector<std::string>> program = opener_for(command_line);
    if (!program) return;
    std::vector<char*> argv;
    for (std::string& word : *program) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session, so the opened editor outlives the program and takes none of its keys.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child;
    int failed = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return;
    // The opener hands the file on and ends; reap it without making the routine wait.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace shell
