#include "lib/document_commands.hpp"

#include "lib/path_checks.hpp"
#include "platform/utf8.hpp"
#include "platform/command_line.hpp"
#include "platform/file_system.hpp"
#include "platform/path_rules.hpp"
#include "platform/system_error.hpp"

namespace pennaro {

namespace {

CommandReply read_file(const CommandArgs& args) {
  std::string path = args.text("path");
  if (std::optional<std::string> refusal = file_path_refusal(path)) return CommandReply::failure(std::move(*refusal));
  FileContent content = read_whole_file(path);
  if (content.error != 0) return CommandReply::failure(file_error_text(content.error));
  // No other encoding is guessed; a byte-order mark stays as U+FEFF.
  if (!is_valid_utf8(content.bytes)) return CommandReply::failure("stream did not contain valid UTF-8");
  return CommandReply::text(content.bytes);
}

CommandReply write_file(const CommandArgs& args) {
  std::string path = args.text("path");
  std::string content = args.text("content");
  if (std::optional<std::string> refusal = file_path_refusal(path)) return CommandReply::failure(std::move(*refusal));
  if (int error = write_file_keeping_old_on_failure(path, content)) {
    return CommandReply::failure(file_error_text(error));
  }
  return CommandReply::null();
}

// A relative argument read against the folder the program started in, so that the recent
// files and the session name the same file from wherever the next start happens.
// "./notes.md" and "notes.md" give the same path.
std::string from_start_folder(const std::string& path) {
  std::optional<std::string> folder = start_folder();
  if (path.empty() || !folder) return path;
  std::string_view rest = path;
  while (rest.size() > 2 && rest[0] == '.' && (rest[1] == '/' || rest[1] == native_separator)) rest.remove_prefix(2);
  return join_path(*folder, rest);
}

CommandReply initial_file(const CommandArgs&) {
  std::optional<std::string> argument = first_command_line_argument();
  if (!argument) return CommandReply::null();
  std::string path = from_start_folder(to_valid_utf8(*argument));
  if (!is_existing_regular_file(path)) return CommandReply::null();
  return CommandReply::text(path);
}

constexpr CommandEntry entries[] = {
    {"read_file", read_file},
    {"write_file", write_file},
    {"initial_file", initial_file},
};

}  // namespace

std::span<const CommandEntry> document_commands() { return entries; }

}  // namespace pennaro
