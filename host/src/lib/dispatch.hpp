// The one handler through which the page reaches the host's own commands.
#pragma once

#include "lib/command_args.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pennaro {

// One reply: on success the JSON text of the value, or the text itself for a reply that is
// one string; on failure the failure text (sent to the page as a JSON string, so its call fails
// with exactly that text).
struct CommandReply {
  bool ok = true;
  std::string payload;
  // The payload is the string value itself: the page gets it as it is, without the escaping
  // and reading of JSON (a whole file read is megabytes of it).
  bool is_text = false;

  static CommandReply null() { return {true, "null"}; }
  static CommandReply json(std::string json_text) { return {true, std::move(json_text)}; }
  static CommandReply text(std::string_view value);
  static CommandReply texts(const std::vector<std::string>& values);
  static CommandReply failure(std::string message) { return {false, std::move(message)}; }

  // The reply as JSON text: the value, or the text or failure text as a JSON string.
  std::string json_text() const;
};

using CommandBody = CommandReply (*)(const CommandArgs& args);

struct CommandEntry {
  std::string_view name;
  CommandBody body;
};

// Every command of the program, gathered from the modules that own them.
std::span<const CommandEntry> command_table();

// Runs the command called `name` with the page's JSON argument text.
// Returns nothing for an unknown name (the shell then answers
// "Command {name} not found"); otherwise exactly one reply.
std::optional<CommandReply> dispatch_command(std::string_view name, std::string_view arguments_json);

// The same over any table, for tests.
std::optional<CommandReply> dispatch_in(std::span<const CommandEntry> table, std::string_view name,
                                        std::string_view arguments_json);

}  // namespace pennaro
