// Unicode White_Space, as the superscript/subscript rules use it on UTF-8 text.
#pragma once

#include <string_view>

namespace pennaro {

bool is_white_space(char32_t code_point);

// Whether the first / last code point of `text` is white space (false for empty text).
bool starts_with_white_space(std::string_view text);
bool ends_with_white_space(std::string_view text);

// `text` without its leading white space.
std::string_view trim_start_white_space(std::string_view text);

// The delimited-content rule shared by the export's "^" and "~" pairs: not empty,
// no line feed, no white space at either end.
inline bool is_pair_content(std::string_view content) {
  return !content.empty() && content.find('\n') == std::string_view::npos && !starts_with_white_space(content) &&
         !ends_with_white_space(content);
}

}  // namespace pennaro
