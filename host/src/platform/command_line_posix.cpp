#include "platform/command_line.hpp"

#include <vector>

namespace pennaro {

namespace {

std::vector<std::string>& arguments() {
  static std::vector<std::string> stored;
  return stored;
}

}  // namespace

void set_command_line(int argc, char** argv) {
  arguments().assign(argv, argv + argc);
}

std::optional<std::string> first_command_line_argument() {
  if (arguments().size() < 2) return std::nullopt;
  return arguments()[1];
}

}  // namespace pennaro
