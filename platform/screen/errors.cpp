// The descriptions of the numbered errors, as the error message shows them.
#include "platform/screen/errors.h"

namespace screen {

// Takes a plain int rather than ErrorCode, so a StepError's code can be passed in as it stands,
// whatever number it holds.
std::string error_description(int code) {
    switch (code) {
    case ILLEGAL_FUNCTION_CALL: return "Illegal function call";
    case OVERFLOW_ERROR: return "Overflow";
    case OUT_OF_MEMORY: return "Out of memory";
    case BAD_FILE_NAME_OR_NUMBER: return "Bad file name or number";
    case FILE_NOT_FOUND: return "File not found";
    case FILE_ALREADY_OPEN: return "File already open";
    case INPUT_PAST_END_OF_FILE: return "Input past end of file";
    case DEVICE_UNAVAILABLE: return "Device unavailable";
    case PERMISSION_DENIED: return "Permission denied";
    case PATH_FILE_ACCESS_ERROR: return "Path/File access error";
    case PATH_NOT_FOUND: return "Path not found";
    // Any number outside the enumeration gets this text instead of an empty description, for
    // example 0, or 54 between FILE_NOT_FOUND and FILE_ALREADY_OPEN.
    default: return "Unprintable error";
    }
}

}  // namespace screen
