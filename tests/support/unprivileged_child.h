// Runs a piece of a test in a child process without root's privileges, so that what the file
// modes forbid is forbidden there also when the suite runs as root, as it does in CI.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/bounded_child.h"

namespace testing_support {

// The user and group "nobody", who owns none of the files a test makes.
constexpr uid_t UNPRIVILEGED_ID = 65534;

// Lets every user pass through `folder` by name (search, not list), so that the unprivileged
// child reaches the files in it; their own modes then decide what it may do with them.
inline void let_everyone_pass(const std::filesystem::path& folder) {
    std::filesystem::permissions(
        folder, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
}

namespace unprivileged_detail {

// Whether the process holds any capability still: one such as CAP_DAC_OVERRIDE would let it
// read what the file modes forbid.
inline bool holds_a_capability() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0)
            return line.find_first_not_of("0\t ", 7) != std::string::npos;
    }
    return false;
}

// Gives root's privileges up for good: groups first, as only root may change them. Returns
// why it could not, or nothing.
inline std::optional<std::string> give_up_privileges() {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(UNPRIVILEGED_ID) != 0 ||
                             ::setuid(UNPRIVILEGED_ID) != 0))
        return std::string("could not give up root's privileges: ") + std::strerror(errno);
    if (holds_a_capability()) return std::string("the child still holds capabilities");
    return std::nullopt;
}

}  // namespace unprivileged_detail

// What `body` returns, run in a bounded child (see in_bounded_child) that first gives up root's
// privileges for those of nobody; when the test does not run as root, the child keeps the
// test's own. A child that cannot give them up returns why, so that the test fails rather than
// checks nothing.
template <typename Body>
std::optional<std::string> in_unprivileged_child(Body&& body) {
    return in_bounded_child([&]() -> std::string {
        if (std::optional<std::string> kept = unprivileged_detail::give_up_privileges())
            return *kept;
        return body();
    });
}

}  // namespace testing_support
