// The headless backend: nothing waits for real and nothing ends the process.
#include "platform/screen/headless.h"

#include "platform/screen/errors.h"

namespace screen {

// Adds only positive waits to the virtual clock, but on_wait and the stop_at test run on every
// call, so a loop of zero waits can still be stopped.
void HeadlessBackend::wait(double seconds) {
    if (seconds > 0) clock += seconds;
    if (on_wait) on_wait(clock);
    if (clock >= stop_at) throw ProgramEnded{STOPPED};
}

bool HeadlessBackend::show_message(MessageKind kind, const std::string& caption,
                                   const std::string& text) {
    messages.push_back({kind, caption, text});
    // The message past message_limit is recorded before the run ends.
    if (messages.size() > message_limit) throw ProgramEnded{STOPPED};
    if (answers.empty()) return default_answer;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void HeadlessBackend::end_process(int exit_code) { throw ProgramEnded{exit_code}; }

}  // namespace screen
