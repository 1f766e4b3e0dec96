#include "lib/command_args.hpp"

#include "lib/json_text.hpp"

#include <charconv>
#include <limits>

namespace pennaro {

namespace {

std::string describe_double(double d) {
  // Shortest text that reads back the same; whole numbers keep a ".0" so they
  // still read as floating point (1280.0).
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

template <typename Int>
Int read_integer(const CommandArgs& args, std::string_view key, const boost::json::value& value,
                 std::string_view expected) {
  if (value.is_int64()) {
    std::int64_t v = value.get_int64();
    if (v < std::numeric_limits<Int>::min() || v > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
      args.refuse(key, invalid_value_reason(value, expected));
    }
    return static_cast<Int>(v);
  }
  if (value.is_uint64()) {
    std::uint64_t v = value.get_uint64();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      args.refuse(key, invalid_value_reason(value, expected));
    }
    return static_cast<Int>(v);
  }
  args.refuse(key, invalid_type_reason(value, expected));
}

}  // namespace

std::string describe_json_value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return value.get_bool() ? "boolean `true`" : "boolean `false`";
    case boost::json::kind::int64: return "integer `" + std::to_string(value.get_int64()) + "`";
    case boost::json::kind::uint64: return "integer `" + std::to_string(value.get_uint64()) + "`";
    case boost::json::kind::double_: return "floating point `" + describe_double(value.get_double()) + "`";
    case boost::json::kind::string: return "string " + json_string(value.get_string());
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
  }
  return "value";
}

std::string invalid_type_reason(const boost::json::value& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string invalid_value_reason(const boost::json::value& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

CommandArgs::CommandArgs(std::string_view command, const boost::json::value& arguments)
    : command_(command), arguments_(arguments) {}

const boost::json::value* CommandArgs::find(std::string_view key) const {
  if (!arguments_.is_object()) return nullptr;
  return arguments_.get_object().if_contains(key);
}

void CommandArgs::refuse(std::string_view key, std::string_view reason) const {
  throw ArgumentRefused("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " +
                        std::string(reason));
}

const boost::json::value& CommandArgs::required(std::string_view key) const {
  const boost::json::value* value = find(key);
  if (value == nullptr) {
    refuse(key, "command " + command_ + " missing required key " + std::string(key));
  }
  return *value;
}

std::string CommandArgs::text(std::string_view key) const {
  const boost::json::value& value = required(key);
  if (!value.is_string()) refuse(key, invalid_type_reason(value, "a string"));
  return std::string(value.get_string());
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const boost::json::value* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) refuse(key, invalid_type_reason(*value, "a string"));
  return std::string(value->get_string());
}

bool CommandArgs::boolean(std::string_view key) const {
  const boost::json::value& value = required(key);
  if (!value.is_bool()) refuse(key, invalid_type_reason(value, "a boolean"));
  return value.get_bool();
}

std::uint32_t CommandArgs::u32(std::string_view key) const {
  return read_integer<std::uint32_t>(*this, key, required(key), "u32");
}

std::int32_t CommandArgs::i32(std::string_view key) const {
  return read_integer<std::int32_t>(*this, key, required(key), "i32");
}

std::vector<std::string> CommandArgs::text_list(std::string_view key) const {
  const boost::json::value& value = required(key);
  if (!value.is_array()) refuse(key, invalid_type_reason(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value.get_array().size());
  for (const boost::json::value& element : value.get_array()) {
    if (!element.is_string()) refuse(key, invalid_type_reason(element, "a string"));
    texts.emplace_back(element.get_string());
  }
  return texts;
}

}  // namespace pennaro
