// Makes the folder that holds the running program the working directory, so the settings
// files and relative FrameLog paths are found beside it.
#pragma once

namespace screen {

// Returns false when the folder cannot be found or entered; the program then goes on in the
// folder it was started from.
bool enter_program_folder();

}  // namespace screen
