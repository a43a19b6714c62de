// A file that opens and has a size, but whose bytes cannot be read: the speed of the loopback
// network device, which the kernel refuses to tell (EINVAL). Its size is that of a page.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/bounded_child.h"
#include "support/temp_dir.h"

namespace testing_support {

constexpr const char* UNREADABLE_FILE = "/sys/class/net/lo/speed";
// Where the file lies below the folder a sysfs is mounted on.
constexpr const char* UNREADABLE_FILE_IN_SYSFS = "class/net/lo/speed";
// What in_child_with_unreadable_file returns when no such file can be had on this machine.
constexpr const char* NO_UNREADABLE_FILE = "no unreadable file here";

// Whether `path` behaves so: it opens, has a size, and its first byte cannot be read.
inline bool behaves_unreadable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || st.st_size <= 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    char byte;
    const bool fails = ::read(fd, &byte, 1) < 0;
    ::close(fd);
    return fails;
}

namespace unreadable_detail {

// The unreadable file of a sysfs mounted on `folder` in mount and network namespaces of the
// calling process's own (and a user namespace of its own when it may not make them without
// one): a fresh network namespace always has its loopback device. Nothing when the system
// allows none of it. Only for a child process: it leaves the namespaces the test runs in.
inline std::optional<std::string> own_sysfs_file(const std::filesystem::path& folder) {
    constexpr int NAMESPACES = CLONE_NEWNS | CLONE_NEWNET;
    if (::unshare(NAMESPACES) != 0 && ::unshare(NAMESPACES | CLONE_NEWUSER) != 0)
        return std::nullopt;
    // Private, so that the mount below never reaches the namespace the test runs in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return std::nullopt;
    if (::mount("sysfs", folder.c_str(), "sysfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                nullptr) != 0)
        return std::nullopt;
    const std::string file = (folder / UNREADABLE_FILE_IN_SYSFS).string();
    if (!behaves_unreadable(file)) return std::nullopt;
    return file;
}

}  // namespace unreadable_detail

// What `body(path)` returns, run in a bounded child (see in_bounded_child) where `path` names
// an unreadable file: UNREADABLE_FILE, or on a machine whose /sys lacks it (a container, say),
// the same file of a sysfs that the child mounts for itself. NO_UNREADABLE_FILE when neither
// can be had; nothing when the child did not end well.
template <typename Body>
std::optional<std::string> in_child_with_unreadable_file(Body&& body) {
    const TempDir mount_point;
    return in_bounded_child([&]() -> std::string {
        if (behaves_unreadable(UNREADABLE_FILE)) return body(std::string(UNREADABLE_FILE));
        const std::optional<std::string> own =
            unreadable_detail::own_sysfs_file(mount_point.path());
        return own ? body(*own) : std::string(NO_UNREADABLE_FILE);
    });
}

// Expects what `body(path)` returns, run as in_child_with_unreadable_file runs it, to be
// `expected`; skips the test where no unreadable file can be had.
template <typename Body>
void expect_from_unreadable_file(Body&& body, const std::string& expected) {
    const std::optional<std::string> result = in_child_with_unreadable_file(body);
    ASSERT_TRUE(result.has_value()) << "did not end in time or within its memory";
    if (*result == NO_UNREADABLE_FILE) GTEST_SKIP() << *result;
    EXPECT_EQ(*result, expected);
}

}  // namespace testing_support
