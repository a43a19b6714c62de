// The keyboard buffer, shared by the window thread that fills it and the routine that reads it.
#include "platform/screen/keyboard.h"

#include <chrono>

namespace screen {

void Keyboard::push(std::string key) {
    {
        std::lock_guard lock(mutex_);
        if (keys_.size() >= CAPACITY) return;  // a full buffer drops the key, as a PC's does
        keys_.push_back(std::move(key));
    }
    arrived_.notify_all();
}

std::string Keyboard::take() {
    std::lock_guard lock(mutex_);
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void Keyboard::discard_all() {
    std::lock_guard lock(mutex_);
    keys_.clear();
}

bool Keyboard::wait_for_key(double seconds) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [this] { return !keys_.empty(); });
}

bool Keyboard::empty() const {
    std::lock_guard lock(mutex_);
    return keys_.empty();
}

}  // namespace screen
