// Takes every connection an X server has room for but one, so that the next client gets one
// connection and no second: `hold_connections`. It prints "ready" once it holds them; each line
// it reads then gives back RELEASE_STEP connections and prints "released"; at the end of its
// input it gives back all.
#include <X11/Xlib.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int MOST = 4096;  // more than any server takes
constexpr int RELEASE_STEP = 16;

}  // namespace

int main() {
    std::vector<Display*> held;
    while (static_cast<int>(held.size()) < MOST) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) break;
        held.push_back(display);
    }
    if (held.empty() || static_cast<int>(held.size()) == MOST) {
        std::fprintf(stderr, "hold_connections: the server took %zu connections\n", held.size());
        return 1;
    }
    XCloseDisplay(held.back());
    held.pop_back();
    std::printf("ready %zu\n", held.size());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        for (int i = 0; i < RELEASE_STEP && !held.empty(); ++i) {
            XCloseDisplay(held.back());
            held.pop_back();
        }
        std::printf("released\n");
        std::fflush(stdout);
    }
    for (Display* display : held) XCloseDisplay(display);
    return 0;
}
