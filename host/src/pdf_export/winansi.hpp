// The standard fonts' single-byte encoding.
#pragma once

#include <string>
#include <string_view>

namespace pennaro::pdf {

// The character's code in WinAnsiEncoding, 0 when the encoding lacks it.
unsigned char win_ansi_code(char32_t c);

// The text in WinAnsiEncoding; a character the encoding lacks becomes "?".
std::string to_win_ansi(std::string_view utf8);

}  // namespace pennaro::pdf
