// The standard fonts' single-byte encoding.
#pragma once

#include <string>
#include <string_view>

namespace pennaro::pdf {

// The text in WinAnsiEncoding; a character the encoding lacks becomes "?".
std::string to_win_ansi(std::string_view utf8);

}  // namespace pennaro::pdf
