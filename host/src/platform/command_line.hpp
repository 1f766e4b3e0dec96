// The process's command line, as the program was started.
#pragma once

#include <optional>
#include <string>

namespace pennaro {

// Called once by main() before anything asks for the arguments; it also records the current
// folder, against which a relative argument is read. The arguments are ignored on Windows,
// where the system's own command line (UTF-16) is read instead.
void set_command_line(int argc, char** argv);

// The process's current folder when set_command_line ran; none before, or when it was unknown.
std::optional<std::string> start_folder();

// The first argument after the program's path, or none when there is none: the bytes as given
// on POSIX, UTF-8 on Windows (unpaired surrogates become U+FFFD).
std::optional<std::string> first_command_line_argument();

}  // namespace pennaro
