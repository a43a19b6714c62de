// What the fuzz targets share: a program run on the headless backend, and the surface checks.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen/headless.h"
#include "platform/screen/runtime.h"

namespace fuzzing {

inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check_cursor(const screen::Surface& surface) {
    check(surface.cursor_row() >= 1 && surface.cursor_row() <= screen::TEXT_ROWS, "cursor row");
    check(surface.cursor_column() >= 1 && surface.cursor_column() <= screen::TEXT_COLUMNS,
          "cursor column");
}

// Every pixel an attribute, the cursor on the grid.
inline void check_surface(const screen::Surface& surface) {
    for (uint8_t a : surface.pixels()) check(a < screen::ATTRIBUTE_COUNT, "attribute 0 to 15");
    check_cursor(surface);
}

// A file in memory whose bytes the layer opens by path, as it opens a real one.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) {
        fd_ = memfd_create("fuzz", 0);
        check(fd_ >= 0, "memfd");
        size_t written = 0;
        while (written < size) {
            ssize_t n = write(fd_, data + written, size - written);
            check(n > 0, "memfd write");
            written += static_cast<size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

}  // namespace fuzzing
