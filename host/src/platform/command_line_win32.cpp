/*
 * Records only the starting folder; the first argument is parsed again from the system's UTF-16
 * command line on each call.
 */
#include "platform/command_line.hpp"

#include "platform/file_system.hpp"
#include "platform/wide_text_win32.hpp"

#include <windows.h>

#include <shellapi.h>

namespace pennaro {

namespace {

std::optional<std::string>& recorded_folder() {
  static std::optional<std::string> folder;
  return folder;
}

}  // namespace

void set_command_line(int, char**) { recorded_folder() = current_folder(); }

std::optional<std::string> start_folder() { return recorded_folder(); }

std::optional<std::string> first_command_line_argument() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return std::nullopt;
  std::optional<std::string> first;
  if (count >= 2) first = utf8_from_wide(argv[1]);
  // The array is freed after the argument has been copied out as UTF-8.
  LocalFree(argv);
  return first;
}

}  // namespace pennaro
