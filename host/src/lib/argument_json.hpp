// Reading the JSON text of a command's arguments.
#pragma once

#include <boost/json/value.hpp>

#include <string_view>

namespace pennaro {

// The arguments as one JSON value, numbers read as the page's own reader reads them: -0 is
// floating point, and floating point values are rounded correctly from their text. Text that
// does not parse gives null.
boost::json::value parse_arguments(std::string_view json_text);

}  // namespace pennaro
