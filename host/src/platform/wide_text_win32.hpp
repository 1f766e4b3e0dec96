// Conversions between the program's UTF-8 texts and the system's UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

namespace pennaro {

// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);
std::wstring wide_from_utf8(std::string_view text);

}  // namespace pennaro
