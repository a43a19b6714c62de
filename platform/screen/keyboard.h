// The keyboard buffer: keys typed into the window, taken one at a time by the routine.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace screen {

class Keyboard {
public:
    // A key with a character code is that one character; any other key is code 0 followed by
    // its scan code.
    void push(std::string key);
    // The oldest key, removed; empty when none waits.
    std::string take();
    void discard_all();
    // Waits until a key is there, or `seconds` have passed; true when one is there.
    bool wait_for_key(double seconds);
    bool empty() const;

    static std::string scan_code_key(int scan_code) { return std::string{'\0', char(scan_code)}; }

private:
    // A routine that never reads would otherwise let the buffer grow without end.
    static constexpr size_t CAPACITY = 256;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> keys_;
};

}  // namespace screen
