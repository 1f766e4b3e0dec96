// Reading the JSON text of a command's arguments.
#pragma once

#include <boost/json/value.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace pennaro {

// Why the argument text could not be read at all: "not JSON: {reason} at byte {offset}".
struct UnreadableArguments {
  std::string reason;
};

// The arguments as one JSON value, numbers read as the page's own reader reads them: -0 is
// floating point, and floating point values are rounded correctly from their text. A lone
// surrogate escape in a string (the page's text may hold one, and its writer escapes it) is
// read as U+FFFD, as the page shows it.
std::variant<boost::json::value, UnreadableArguments> parse_arguments(std::string_view json_text);

// The JSON text with every `\u` escape of an unpaired UTF-16 surrogate inside a string
// replaced by `\uFFFD`; everything else, and text that is not JSON, stays as it is.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

}  // namespace pennaro
