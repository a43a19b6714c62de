// The hand-over of the surface between the routine's thread, which draws on it, and the
// presenter on the window's thread, which shows it; and the window's calls on the routine, for
// a picture and for a pause, that every drawing call looks at.
//
// The routine draws millions of times a replay; the presenter shows the surface about 60 times
// a second and must never stop the window's thread, which also closes the window and ends the
// program. So the surface is always in one of two hands:
//
// - The routine keeps it from a drawing call on. Every drawing call starts by looking at the
//   word of calls (a relaxed load, no read-modify-write). A presenter that finds the surface
//   kept raises the word's picture bit and goes on showing the picture it has; at its next
//   drawing call the routine draws its pending text and copies the whole picture into the
//   offered slot, whence the presenter takes it at its next frame. The routine offers only at
//   the start of a drawing call, so an offered picture never holds half a call.
// - The routine hands it over (hand_over) before anything that may block or take long: every
//   file open, read, size test and close (a file system can stall any of them), every wait,
//   every message and every command it runs. Until its next drawing call the presenter may
//   then copy the surface itself, pending text drawn first, so whatever the routine drew
//   before it blocked is shown, however long it stays blocked.
//
// Neither side of the presenter waits: it tries the surface and the offered slot and shows
// what it already has when both are busy. The routine may wait, for a copy in progress only.
//
// Pause is the word's pause bit, the one request that every check of the routine sees: a
// drawing call finds it in the word it loads anyway, and a step, a wait, a file operation or
// a line of a replay loads the same word. The routine takes the request where it finds it,
// hands the surface over and waits there until it is resumed.
#pragma once

#include <atomic>
#include <mutex>

namespace screen {

class SurfaceHandOver {
public:
    SurfaceHandOver() = default;
    SurfaceHandOver(const SurfaceHandOver&) = delete;
    SurfaceHandOver& operator=(const SurfaceHandOver&) = delete;

    // ---- The routine's side --------------------------------------------------------------

    // What the window may call for, as bits of one word.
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
    // The checks that are not drawing calls: whether a pause is called for, at the cost of a
    // drawing call's look at the word.
    bool pause_called() const { return (calls_.load(std::memory_order_relaxed) & PAUSE) != 0; }
    // Takes the call for a pause; true when there was one. Whatever the window's thread did
    // before it called (marking the routine suspended) is seen from here on.
    bool take_pause_call() {
        return (calls_.fetch_and(~PAUSE, std::memory_order_acquire) & PAUSE) != 0;
    }

    // ---- The presenter's side: nothing here blocks or spins ------------------------------

    // True when the routine has handed the surface over: the caller copies it, then calls
    // end_live_copy. The routine cannot take it back meanwhile.
    bool try_live_copy() {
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
    // From the window's thread: the routine is to stop at its next check.
    void call_for_pause() { calls_.fetch_or(PAUSE, std::memory_order_release); }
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
    }

    // Who has the surface itself: the routine from a drawing call on, or the presenter while
    // it copies. A flag rather than a mutex: the routine keeps it across calls and across
    // surfaces (a test may drive two), which a mutex's lock-order checks would misread.
    static constexpr int FREE = 0, TAKEN = 1;
    std::atomic<int> live_{FREE};
    std::mutex offered_;  // the picture the routine last offered
    bool held_ = false;   // the routine's thread alone reads and writes it
    std::atomic<unsigned> calls_{0};
};

}  // namespace screen
