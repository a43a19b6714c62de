// Our stand-in for the command interpreter: the "CMD /C start ..." lines Kibplot gives it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell {

// The program and arguments that a command line stands for: "CMD /C start notepad FILE" and
// "CMD /C start FILE" both open FILE with the desktop's opener. Nothing for other lines.
std::optional<std::vector<std::string>> opener_for(const std::string& command_line);

// Starts the opener for the line, detached, with its arguments as a vector and never through a
// shell, and returns as soon as it is started. A line it does not understand, or an opener that
// cannot be started, is not reported.
void run_shell_command(const std::string& command_line);

}  // namespace shell
