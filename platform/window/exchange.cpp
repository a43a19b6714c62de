// The hand-over between the routine's thread and the window's thread.
#include "platform/window/exchange.h"

#include <utility>

namespace window {

void Host::set_menu_bar(std::vector<std::string> item_names) {
    exchange().set_menu_bar(std::move(item_names));
}

// A negative index never matches, so the -1 that means "none highlighted" cannot be reported as
// item -1 being highlighted.
bool Host::menu_item_highlighted(int index) {
    return index >= 0 && exchange().highlighted.load(std::memory_order_relaxed) == index;
}

std::string Host::window_title() { return exchange().caption(); }

void Host::set_command_runner(std::function<void(const std::string&)> runner) {
    exchange().set_command_runner(std::move(runner));
}

void Host::set_presentation(Presentation presentation) {
    exchange().set_presentation(presentation);
}

Exchange& exchange() {
    static Exchange the_exchange;
    return the_exchange;
}

void Exchange::set_title(std::string title) {
    std::lock_guard lock(mutex_);
    // caption_ keeps the title for caption() to read at any time. title_ is handed to the window's
    // thread once, through take_title.
    caption_ = title;
    title_ = std::move(title);
}

std::string Exchange::caption() {
    std::lock_guard lock(mutex_);
    return caption_;
}

void Exchange::set_menu_bar(std::vector<std::string> item_names) {
    std::lock_guard lock(mutex_);
    menu_bar_ = std::move(item_names);
}

bool Exchange::ask(MessageRequest message) {
    std::unique_lock lock(mutex_);
    // Clears any earlier answer before posting the message, so a leftover answer cannot end the
    // wait at once. The wait releases the mutex, which lets the window's thread take the message
    // and call answer().
    answer_.reset();
    message_ = std::move(message);
    answered_.wait(lock, [this] { return answer_.has_value(); });
    const bool yes = *answer_;
    // Reset again so the next ask starts with no answer.
    answer_.reset();
    return yes;
}

void Exchange::set_command_runner(std::function<void(const std::string&)> runner) {
    std::lock_guard lock(mutex_);
    runner_ = std::move(runner);
}

void Exchange::run_command(const std::string& command_line) {
    // The runner is copied under the lock and called outside it. This lets the runner call back
    // into the exchange without locking the non-recursive mutex twice.
    std::function<void(const std::string&)> runner;
    {
        std::lock_guard lock(mutex_);
        runner = runner_;
    }
    if (runner) runner(command_line);
}

void Exchange::finish(int exit_code) {
    // exit_code_ is written before the release store. A reader that sees finished() true through
    // the acquire load therefore sees this code.
    exit_code_ = exit_code;
    finished_.store(true, std::memory_order_release);
}

std::optional<std::string> Exchange::take_title() {
    std::lock_guard lock(mutex_);
    // Leaves nullopt behind, so each change is taken once. A second set_title before the take
    // replaces the first, and only the newest is seen.
    return std::exchange(title_, std::nullopt);
}

std::optional<std::vector<std::string>> Exchange::take_menu_bar() {
    std::lock_guard lock(mutex_);
    return std::exchange(menu_bar_, std::nullopt);
}

std::optional<MessageRequest> Exchange::take_message() {
    std::lock_guard lock(mutex_);
    return std::exchange(message_, std::nullopt);
}

void Exchange::answer(bool yes) {
    {
        std::lock_guard lock(mutex_);
        answer_ = yes;
    }
    // Notified after the lock is released, so the woken ask can take the mutex at once.
    answered_.notify_all();
}

}  // namespace window
