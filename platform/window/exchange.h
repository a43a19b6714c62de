// What the routine's thread and the window's thread hand each other: the title, the menu
// strip's items, a message and its answer, the end of the routine. One per process, as there
// is one window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/backend.h"
#include "platform/window/window.h"

namespace window {

struct MessageRequest {
    screen::MessageKind kind;
    std::string caption;
    std::string text;
};

class Exchange {
public:
    // From the routine (or any thread).
    void set_title(std::string title);
    // The caption the window bears, or will bear as soon as it is made.
    std::string caption();
    void set_menu_bar(std::vector<std::string> item_names);
    // Hands the message to the window and waits for its answer.
    bool ask(MessageRequest message);
    void set_command_runner(std::function<void(const std::string&)> runner);
    void run_command(const std::string& command_line);
    void set_presentation(Presentation presentation) { presentation_ = presentation; }
    // The routine is over; the window's thread ends the process at its next tick.
    void finish(int exit_code);

    // From the window's thread: each change once.
    std::optional<std::string> take_title();
    std::optional<std::vector<std::string>> take_menu_bar();
    std::optional<MessageRequest> take_message();
    void answer(bool yes);
    Presentation presentation() const { return presentation_; }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    int exit_code() const { return exit_code_; }

    // Written by the window's thread only; -1 while no item is highlighted.
    std::atomic<int> highlighted{-1};

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<std::string> title_;
    std::string caption_;
    std::optional<std::vector<std::string>> menu_bar_;
    std::optional<MessageRequest> message_;
    std::optional<bool> answer_;
    std::function<void(const std::string&)> runner_;
    std::atomic<Presentation> presentation_{Presentation::AUTOMATIC};
    std::atomic<bool> finished_{false};
    int exit_code_ = 0;  // set before finished_
};

Exchange& exchange();

}  // namespace window
