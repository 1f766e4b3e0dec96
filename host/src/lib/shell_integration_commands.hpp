// register_md_association, add_to_path and remove_from_path: the program as a handler of
// .md files and its folder in the user's PATH, all under the current user's registry keys.
#pragma once

#include "lib/dispatch.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pennaro {

// The form PATH entries are compared in: trailing "\" and "/" removed, ASCII letters lowered.
// Nothing else: blanks, inner separators and %VARIABLES% count as written.
std::string normalize_path_entry(std::string_view entry);

// The folder of the running program: the executable's parent; none when it has no parent.
std::optional<std::string> program_folder(std::string_view executable);

// `path` with `folder` appended after one ";", or none when an entry already names it.
std::optional<std::string> path_with_folder(std::string_view path, std::string_view folder);

// `path` without the entries naming `folder` and without empty entries, the rest in order.
std::string path_without_folder(std::string_view path, std::string_view folder);

std::span<const CommandEntry> shell_integration_commands();

}  // namespace pennaro
