// The screen layer as a routine sees it: the surface, the numbered files, the keyboard, the
// backend, and the step mechanism that carries the error rules.
#pragma once

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/screen/backend.h"
#include "platform/screen/errors.h"
#include "platform/screen/files.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/surface.h"
#include "platform/screen/suspension.h"

namespace screen {

class Runtime {
public:
    Runtime(Backend& backend, std::vector<std::string> arguments = {});

    Backend& backend;
    Surface surface;
    FileTable files;
    Keyboard keyboard;
    Suspension suspension;

    // From the window's thread: Pause stops the routine where it next checks (a step, a
    // drawing call, a wait, a file operation, a line of a replay), and the next key lets it go
    // on from there. Suspended first, then called: a routine that takes the call finds itself
    // suspended.
    void suspend() {
        suspension.suspend();
        surface.call_for_pause();
    }
    void resume() { suspension.resume(); }
    bool suspended() const { return suspension.suspended(); }
    // A check: waits here while the routine is suspended, with the surface handed over.
    void pause_point() { surface.pause_point(); }

    // Runs one numbered step. An operation that fails inside it skips the rest of the step;
    // then the error message names the step, and Yes goes on while No ends the program.
    // Returns the number of the error that was answered Yes, or 0 when the step did not fail.
    template <typename Body>
    int step(int number, Body&& body) {
        if (before_step) before_step(number);
        pause_point();
        try {
            body();
            return 0;
        } catch (const StepError& error) {
            report_error(number, error.code);
            return error.code;
        }
    }
    // Steps that cannot fail, run as one when no observer waits between them: one pause check,
    // then `body`, which returns false, having done nothing, when it cannot vouch that none of
    // them fails. Returns false, running nothing, when an observer is set. Either way the
    // caller then runs the steps one by one.
    template <typename Body>
    bool run_unfailing_steps(Body&& body) {
        if (before_step) return false;
        pause_point();
        return body();
    }
    // A test's observer: called with a step's number just before the step runs, so that a
    // routine test can act between two steps (a logger that cuts the FrameLog short between
    // the end test and the read, say). The programs leave it empty; a step then pays only the
    // test for emptiness.
    std::function<void(int)> before_step;

    // The message after a failed step: returns on Yes, ends the program on No.
    void report_error(int step_number, int code);
    // A message with an OK button, then the end of the program.
    [[noreturn]] void critical_error(const std::string& caption, const std::string& text);
    // Runs a program's routine. Memory running out anywhere in it is the critical error
    // "Critical Error #7", "Out of memory", which ends the program.
    template <typename Routine>
    void run_routine(Routine&& routine) {
        try {
            routine();
        } catch (const std::bad_alloc&) {
            out_of_memory();
        }
    }
    [[noreturn]] void out_of_memory();
    // The end step after Esc: files closed, the prompt, a key awaited, the end.
    [[noreturn]] void end_program();
    // The end at once, after closing every file.
    [[noreturn]] void end_now(int exit_code);

    void set_window_title(const std::string& title) { backend.set_title(title); }
    void delay_seconds(double seconds) {
        pause_point();
        surface.hand_over();
        backend.wait(seconds);
    }
    std::string read_key_from_buffer() { return keyboard.take(); }
    // The program's arguments joined with single blanks.
    std::string command_line_string() const;
    void run_shell_command(const std::string& command_line) {
        surface.hand_over();
        backend.run_command(command_line);
    }

private:
    std::vector<std::string> arguments_;
};

}  // namespace screen
