// The shell's built-in commands that the page may call, by area.
#pragma once

#include <span>
#include <string_view>

namespace pennaro {

struct AllowedCommand {
  std::string_view area;
  std::string_view command;
};

// The compiled permission list: every entry applies to the main window's own page.
std::span<const AllowedCommand> allowed_commands();

bool is_allowed_command(std::string_view area, std::string_view command);

}  // namespace pennaro
