// Small JSON text emitter for replies and file layouts whose form is fixed to the byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pennaro {

// A JSON string literal: quotes, backslash and control characters escaped
// (\" \\ \b \f \n \r \t, others as \u00XX); everything else, "/" and
// non-ASCII included, written as it is.
std::string json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);

// A compact JSON array of strings: ["a","b"].
std::string json_string_array(const std::vector<std::string>& texts);

}  // namespace pennaro
