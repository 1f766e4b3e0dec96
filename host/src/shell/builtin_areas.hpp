// The shell's own command areas (app, event, window and the ones this program has no use for).
#pragma once

#include "shell/shell_types.hpp"

#include <string>
#include <utility>
#include <vector>

namespace pennaro {

std::vector<std::pair<std::string, AreaHandler>> builtin_areas();

// Looks a key up in the whole argument value: nothing when absent or null.
const boost::json::value* optional_argument(const boost::json::value& arguments, std::string_view key);

}  // namespace pennaro
