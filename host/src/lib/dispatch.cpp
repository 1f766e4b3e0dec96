#include "lib/dispatch.hpp"

#include "lib/argument_json.hpp"
#include "lib/json_text.hpp"

namespace pennaro {

CommandReply CommandReply::text(std::string_view value) { return {true, std::string(value), true}; }

CommandReply CommandReply::texts(const std::vector<std::string>& values) {
  return {true, json_string_array(values)};
}

std::string CommandReply::json_text() const { return ok && !is_text ? payload : json_string(payload); }

std::optional<CommandReply> dispatch_in(std::span<const CommandEntry> table, std::string_view name,
                                        std::string_view arguments_json) {
  const CommandEntry* entry = nullptr;
  for (const CommandEntry& candidate : table) {
    if (candidate.name == name) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) return std::nullopt;

  // The page always sends JSON.stringify output: text that is not JSON is said to be so,
  // rather than read as no arguments (every key would then be reported missing).
  std::variant<boost::json::value, UnreadableArguments> parsed = parse_arguments(arguments_json);
  if (const auto* unreadable = std::get_if<UnreadableArguments>(&parsed)) {
    return CommandReply::failure("invalid args: " + unreadable->reason);
  }
  const boost::json::value& arguments = std::get<boost::json::value>(parsed);

  CommandArgs args(entry->name, arguments);
  try {
    return entry->body(args);
  } catch (const ArgumentRefused& refused) {
    return CommandReply::failure(refused.what());
  }
}

std::optional<CommandReply> dispatch_command(std::string_view name, std::string_view arguments_json) {
  return dispatch_in(command_table(), name, arguments_json);
}

}  // namespace pennaro
