// The hand-over of the surface between the routine's thread, which draws on it, and the
// presenter on the window's thread, which shows it. The protocol itself is described where the
// surface is declared (surface.h); this is its synchronisation, kept apart from the pixels.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace screen {

class SurfaceHandOver {
public:
    SurfaceHandOver() = default;
    SurfaceHandOver(const SurfaceHandOver&) = delete;
    SurfaceHandOver& operator=(const SurfaceHandOver&) = delete;

    // ---- The routine's side --------------------------------------------------------------

    // What the window may call for at a drawing call, as bits of one word.
    static constexpr unsigned PICTURE = 1;  // the presenter asks for a picture
    static constexpr unsigned PAUSE = 2;    // the routine is to stop until it is resumed

    // At the start of every drawing call: takes the surface back if it was handed over (this
    // may wait for a copy the presenter is taking, never for more), and returns what the
    // window has called for since. While the routine keeps the surface this is a test of a
    // plain flag and one relaxed load: no atomic read-modify-write on the drawing path.
    unsigned begin_drawing() {
        if (!held_) [[unlikely]]
            take_back();
        return calls_.load(std::memory_order_relaxed);
    }
    // Before anything that may block or take long (a file operation, a wait, a message): the
    // presenter may copy the surface itself until the routine's next drawing call.
    void hand_over() {
        if (!held_) return;
        held_ = false;
        holder_.store(std::thread::id(), std::memory_order_relaxed);
        // The presenter never waits for it, so there is no one to wake.
        live_.store(FREE, std::memory_order_release);
    }
    // Answers a request at a drawing call: `copy` writes the picture into the offered slot.
    // The slot's lock is held by the presenter only while it copies out of it.
    template <typename Copy>
    void offer(Copy&& copy) {
        std::lock_guard lock(offered_);
        copy();
        calls_.fetch_and(~PICTURE, std::memory_order_relaxed);
    }
    // Takes the call for a pause; true when there was one.
    bool take_pause_call() {
        return (calls_.fetch_and(~PAUSE, std::memory_order_relaxed) & PAUSE) != 0;
    }

    // ---- The presenter's side: nothing here blocks or spins ------------------------------

    // True when the routine has handed the surface over: the caller copies it, then calls
    // end_live_copy. The routine cannot take it back meanwhile.
    bool try_live_copy() {
        // A test that draws and presents on one thread hands its own surface over.
        if (holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) hand_over();
        int free = FREE;
        return live_.compare_exchange_strong(free, TAKEN, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }
    void end_live_copy() {
        live_.store(FREE, std::memory_order_release);
        live_.notify_one();  // the routine may be waiting to take the surface back
    }
    // Asks the busy routine for a picture at its next drawing call.
    void ask() { calls_.fetch_or(PICTURE, std::memory_order_relaxed); }
    // From the window's thread: the routine is to stop at its next drawing call.
    void call_for_pause() { calls_.fetch_or(PAUSE, std::memory_order_relaxed); }
    // True when the offered slot is not being written: the caller reads it, then calls
    // end_offered_copy.
    bool try_offered_copy() { return offered_.try_lock(); }
    void end_offered_copy() { offered_.unlock(); }

private:
    void take_back() {
        for (int free = FREE; !live_.compare_exchange_weak(free, TAKEN, std::memory_order_acquire,
                                                          std::memory_order_relaxed);
             free = FREE)
            live_.wait(TAKEN, std::memory_order_relaxed);
        held_ = true;
        holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    // Who has the surface itself: the routine from a drawing call on, or the presenter while
    // it copies. A flag rather than a mutex: the routine keeps it across calls and across
    // surfaces (a test may drive two), which a mutex's lock-order checks would misread.
    static constexpr int FREE = 0, TAKEN = 1;
    std::atomic<int> live_{FREE};
    std::mutex offered_;  // the picture the routine last offered
    bool held_ = false;   // the routine's thread alone reads and writes it
    std::atomic<std::thread::id> holder_{};
    std::atomic<unsigned> calls_{0};
};

}  // namespace screen
