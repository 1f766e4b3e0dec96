#pragma once

#include <string>
#include <string_view>

namespace pennaro {

// "&" "<" ">" and the double quote as entities; the apostrophe stays.
std::string escape_html(std::string_view text);
void append_escaped_html(std::string& out, std::string_view text);

}  // namespace pennaro
