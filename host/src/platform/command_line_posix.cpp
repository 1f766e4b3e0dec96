/*
 * Keeps argv and the starting folder in function-local statics filled by set_command_line; before
 * it runs, both queries give none.
 */
#include "platform/command_line.hpp"

#include "platform/file_system.hpp"

#include <vector>

namespace pennaro {

namespace {

std::vector<std::string>& arguments() {
  static std::vector<std::string> stored;
  return stored;
}

std::optional<std::string>& recorded_folder() {
  static std::optional<std::string> folder;
  return folder;
}

}  // namespace

void set_command_line(int argc, char** argv) {
  arguments().assign(argv, argv + argc);
  recorded_folder() = current_folder();
}

std::optional<std::string> start_folder() { return recorded_folder(); }

// argv[0] is the program's path, so the first argument is index 1.
std::optional<std::string> first_command_line_argument() {
  if (arguments().size() < 2) return std::nullopt;
  return arguments()[1];
}

}  // namespace pennaro
