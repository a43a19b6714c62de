// A lock for the surface: the routine takes it for every drawing call, millions of times a
// replay, and the presenter only 60 times a second for a short copy, so it is nearly always
// free and one atomic exchange is all it costs.
#pragma once

#include <atomic>
#include <thread>

namespace screen {

class SpinLock {
public:
    void lock() {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            // Held by the other thread for a copy of the surface: wait without hammering it.
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

}  // namespace screen
