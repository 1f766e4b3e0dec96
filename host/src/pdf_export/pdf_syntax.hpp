// Pieces of PDF syntax shared by the writer's parts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

// A real number as PDF writes it: at most four decimals, no exponent, no trailing zeros.
std::string format_number(float value);

// A string of bytes as a hexadecimal string <...>.
std::string hex_string(std::string_view bytes);

// A text string (titles, bookmarks): UTF-16BE with its byte-order mark, as a hex string.
std::string text_string(std::string_view utf8);

// A PDF name from plain ASCII letters and digits (others are written as #XX).
std::string name_object(std::string_view name);

// zlib (Flate) compression of a byte range.
std::vector<std::uint8_t> deflate_bytes(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> deflate_text(std::string_view text);

}  // namespace pennaro::pdf
