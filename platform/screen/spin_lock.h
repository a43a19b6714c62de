// The locks of the surface. The routine draws millions of times a replay and the presenter
// copies the surface 60 times a second, so the routine keeps the lock from one drawing call to
// the next and hands it over only when the presenter asks for it or the routine is about to
// wait; a drawing call then costs no atomic operation at all.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace screen {

class SpinLock {
public:
    void lock() {
        while (locked_.exchange(true, std::memory_order_acquire))
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    bool try_lock() { return !locked_.exchange(true, std::memory_order_acquire); }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

class SurfaceLock {
public:
    // The routine's side, for std::lock_guard: taken at the first call and kept.
    void lock() {
        if (!held_) {
            spin_.lock();
            held_ = true;
            owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        } else if (wanted_.load(std::memory_order_acquire)) {
            spin_.unlock();
            while (wanted_.load(std::memory_order_acquire)) std::this_thread::yield();
            spin_.lock();
        }
    }
    void unlock() {}
    // Before the routine waits or shows a message: the presenter must not wait meanwhile.
    void release() {
        if (!held_) return;
        held_ = false;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        spin_.unlock();
    }

    // The presenter's side. False when the routine did not hand the lock over within a few
    // milliseconds (it is inside a slow file read, say): the presenter skips that frame
    // rather than stop the window's thread.
    bool lock_for_copy() {
        // A copy taken on the routine's own thread (a test's) hands over its own lock.
        if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) release();
        wanted_.store(true, std::memory_order_release);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
        while (!spin_.try_lock()) {
            if (std::chrono::steady_clock::now() > give_up) {
                wanted_.store(false, std::memory_order_release);
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }
    void unlock_after_copy() {
        spin_.unlock();
        wanted_.store(false, std::memory_order_release);
    }

private:
    SpinLock spin_;
    bool held_ = false;  // the routine's thread alone reads and writes it
    std::atomic<std::thread::id> owner_{};
    std::atomic<bool> wanted_{false};
};

}  // namespace screen
