// Whether the routine is suspended from outside, and its wake-up: the screen layer suspends it
// on Pause and resumes it on the next key. The request to stop is the surface's call for a
// pause (see hand_over.h), which every check of the routine sees; this is what the routine
// waits on once it has taken that call, with the surface handed over, so the window goes on
// being presented and can still be closed.
#pragma once

#include <condition_variable>
#include <mutex>

namespace screen {

class Suspension {
public:
    // From the window's thread.
    void suspend() {
        std::lock_guard lock(mutex_);
        suspended_ = true;
    }
    void resume() {
        {
            std::lock_guard lock(mutex_);
            suspended_ = false;
        }
        resumed_.notify_all();
    }
    bool suspended() const {
        std::lock_guard lock(mutex_);
        return suspended_;
    }

    // From the routine's thread: returns once the routine is no longer suspended.
    void wait_until_resumed() {
        std::unique_lock lock(mutex_);
        resumed_.wait(lock, [this] { return !suspended_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable resumed_;
    bool suspended_ = false;
};

}  // namespace screen
