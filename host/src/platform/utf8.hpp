// UTF-8 checks for texts that come from files, folder listings and the command line.
#pragma once

#include <string>
#include <string_view>

namespace pennaro {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace pennaro
