// The routine suspended from outside: the screen layer suspends it on Pause and resumes it on
// the next key. The window's thread asks; the routine stops at its next check and waits there
// with the surface handed over, so the window goes on being presented and can still be closed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace screen {

class Suspension {
public:
    // From the window's thread.
    void suspend() {
        std::lock_guard lock(mutex_);
        suspended_ = true;
        requested_.store(true, std::memory_order_relaxed);
    }
    void resume() {
        {
            std::lock_guard lock(mutex_);
            suspended_ = false;
            requested_.store(false, std::memory_order_relaxed);
        }
        resumed_.notify_all();
    }
    bool suspended() const {
        std::lock_guard lock(mutex_);
        return suspended_;
    }

    // From the routine's thread: a relaxed load, cheap enough for every step and line.
    bool requested() const { return requested_.load(std::memory_order_relaxed); }
    // Returns once the routine is no longer suspended.
    void wait_until_resumed() {
        std::unique_lock lock(mutex_);
        resumed_.wait(lock, [this] { return !suspended_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable resumed_;
    bool suspended_ = false;
    std::atomic<bool> requested_{false};
};

}  // namespace screen
