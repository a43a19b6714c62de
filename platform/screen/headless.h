// The backend for tests and benchmarks: a virtual clock, scripted answers, recorded messages,
// and the end of the program handed back to the caller as ProgramEnded.
#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/screen/backend.h"

namespace screen {

class HeadlessBackend : public Backend {
public:
    // The exit code of a run that the test stopped through `stop_at`.
    static constexpr int STOPPED = -1;

    struct Message {
        MessageKind kind;
        std::string caption;
        std::string text;
    };

    double clock = 0;  // virtual seconds waited so far
    std::string title;
    std::vector<Message> messages;
    std::deque<bool> answers;  // Yes/No answers in order; when empty, `default_answer`
    bool default_answer = true;
    std::vector<std::string> commands;
    // Ends the run with STOPPED at the first wait that reaches this virtual time.
    double stop_at = std::numeric_limits<double>::infinity();
    // Also ends the run with STOPPED after this many messages, so a runaway loop of errors
    // cannot hang a test.
    size_t message_limit = 100000;
    // Called after every wait with the clock, e.g. to type keys at chosen times.
    std::function<void(double)> on_wait;

    void set_title(const std::string& text) override { title = text; }
    void wait(double seconds) override;
    bool show_message(MessageKind kind, const std::string& caption,
                      const std::string& text) override;
    void wait_for_key() override {}
    void run_command(const std::string& command_line) override { commands.push_back(command_line); }
    [[noreturn]] void end_process(int exit_code) override;
};

}  // namespace screen
