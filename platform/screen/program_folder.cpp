/*
 * Follows /proc/self/exe to the running program and enters its parent folder; false when either
 * step fails.
 */
#include "platform/screen/program_folder.h"

#include <unistd.h>

#include <filesystem>

namespace screen {

bool enter_program_folder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    return chdir(program.parent_path().c_str()) == 0;
}

}  // namespace screen
