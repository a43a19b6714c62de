// The numbered errors that the routines meet, and the two ways a program can stop early.
#pragma once

#include <string>

namespace screen {

// The error numbers as the routines and their messages show them.
enum ErrorCode : int {
    ILLEGAL_FUNCTION_CALL = 5,
    OVERFLOW_ERROR = 6,
    OUT_OF_MEMORY = 7,
    BAD_FILE_NAME_OR_NUMBER = 52,
    FILE_NOT_FOUND = 53,
    FILE_ALREADY_OPEN = 55,  // only a caller's mistake opens a number twice
    INPUT_PAST_END_OF_FILE = 62,
    DEVICE_UNAVAILABLE = 68,
    PERMISSION_DENIED = 70,
    PATH_FILE_ACCESS_ERROR = 75,
    PATH_NOT_FOUND = 76,
};

// The description shown on the message's second line, e.g. "File not found".
std::string error_description(int code);

// Raised by a layer operation that fails. The step that runs the operation catches it, so the
// rest of that step does nothing (see Runtime::step).
struct StepError {
    int code;
};

// Thrown on the routine's thread when the program ends: by the end step, by No in an error
// message, by a critical error or by a closed window. Nothing but the program's entry point
// catches it; the headless backend hands it to the test that ran the routine.
struct ProgramEnded {
    int exit_code;
};

}  // namespace screen
