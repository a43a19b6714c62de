// The step mechanism, the error and critical messages, and the end of the program.
#include "platform/screen/runtime.h"

#include <cstdlib>

namespace screen {

Runtime::Runtime(Backend& backend_in, std::vector<std::string> arguments)
    : backend(backend_in), surface(backend_in), arguments_(std::move(arguments)) {
    // Before every file operation the surface is handed over, so the presenter is not kept waiting
    // during a slow file call, and a pending Pause is taken.
    files.hooks.before = [this](FileOperation) {
        surface.hand_over();
        pause_point();
    };
    surface.set_pause_wait([this] { suspension.wait_until_resumed(); });
}

void Runtime::report_error(int step_number, int code) {
    surface.hand_over();
    std::string caption = "Unhandled Error #" + std::to_string(code);
    std::string text =
        "Line:" + std::to_string(step_number) + "\n" + error_description(code) + "\nContinue?";
    // A false answer to the YES_NO message ends the program with code 0; a true one returns, and
    // step then hands back the error code.
    if (!backend.show_message(MessageKind::YES_NO, caption, text)) end_now(0);
}

void Runtime::critical_error(const std::string& caption, const std::string& text) {
    surface.hand_over();
    backend.show_message(MessageKind::OK, caption, text);
    end_now(0);
}

void Runtime::out_of_memory() {
    critical_error("Critical Error #" + std::to_string(OUT_OF_MEMORY),
                   error_description(OUT_OF_MEMORY));
}

void Runtime::end_program() {
    files.close_all();
    surface.locate_cursor(TEXT_ROWS - 1, 1);
    surface.print_string(std::string(TEXT_COLUMNS, ' '));
    surface.locate_cursor(TEXT_ROWS, 1);
    surface.print_string("Press any key to continue");
    // Buffered keys are dropped, so only a key pressed after the prompt ends the program.
    keyboard.discard_all();
    surface.hand_over();
    backend.wait_for_key();
    end_now(0);
}

void Runtime::end_now(int exit_code) {
    // Handed over first, so the presenter is not left waiting on a lock the ending thread holds.
    surface.hand_over();
    files.close_all();
    backend.end_process(exit_code);
    std::abort();  // a backend's end_process never returns
}

std::string Runtime::command_line_string() const {
    // An empty argument list gives an empty string.
    std::string joined;
    for (size_t i = 0; i < arguments_.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += arguments_[i];
    }
    return joined;
}

}  // namespace screen
