// What the screen layer needs from the outside world: a window, or a test's script.
#pragma once

#include <string>

namespace screen {

enum class MessageKind { YES_NO, OK };

class Backend {
public:
    virtual ~Backend() = default;

    virtual void set_title(const std::string& title) = 0;
    // Returns when `seconds` have passed. A closed window ends the program meanwhile.
    virtual void wait(double seconds) = 0;
    // A system-modal message; true for Yes (or OK), false for No.
    virtual bool show_message(MessageKind kind, const std::string& caption,
                              const std::string& text) = 0;
    // The end step's wait for any key typed after the prompt.
    virtual void wait_for_key() = 0;
    // Runs a command line and returns once it has handed its work on: the command interpreter
    // starts the editor or the help page and returns at once, without waiting for either.
    virtual void run_command(const std::string& command_line) = 0;
    // Ends the program with the exit code; files are already closed.
    [[noreturn]] virtual void end_process(int exit_code) = 0;
};

}  // namespace screen
