// Reading a command's arguments from the JSON object the page sent.
// Each accessor either returns the value or throws ArgumentRefused with the
// complete failure text, so a body never runs after a refused argument.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro {

// The whole reply text of a refused argument:
// "invalid args `{key}` for command `{command}`: {reason}".
struct ArgumentRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Describes a JSON value the way the reasons name it: string "x", integer `5`,
// floating point `1.5`, boolean `true`, null, map, sequence.
std::string describe_json_value(const boost::json::value& value);

// "invalid type: {described value}, expected {expected}".
std::string invalid_type_reason(const boost::json::value& value, std::string_view expected);

// "invalid value: {described value}, expected {expected}".
std::string invalid_value_reason(const boost::json::value& value, std::string_view expected);

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const boost::json::value& arguments);

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  std::int32_t i32(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;

  // The raw value of a required key, for records read by their own rules.
  const boost::json::value& required(std::string_view key) const;

  [[noreturn]] void refuse(std::string_view key, std::string_view reason) const;

  std::string_view command() const { return command_; }

 private:
  const boost::json::value* find(std::string_view key) const;

  std::string command_;
  const boost::json::value& arguments_;
};

}  // namespace pennaro
