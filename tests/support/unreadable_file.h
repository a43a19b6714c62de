// A file that opens and has a size, but whose bytes cannot be read: the speed of the loopback
// network device, which the kernel refuses to tell (EINVAL). Its size is that of a page.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testing_support {

constexpr const char* UNREADABLE_FILE = "/sys/class/net/lo/speed";

// Whether UNREADABLE_FILE behaves so on this machine (a container may lack /sys).
inline bool unreadable_file_present() {
    struct stat st;
    if (::stat(UNREADABLE_FILE, &st) != 0 || st.st_size <= 0) return false;
    const int fd = ::open(UNREADABLE_FILE, O_RDONLY);
    if (fd < 0) return false;
    char byte;
    const bool fails = ::read(fd, &byte, 1) < 0;
    ::close(fd);
    return fails;
}

}  // namespace testing_support
