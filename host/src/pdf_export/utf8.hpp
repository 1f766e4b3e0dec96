// UTF-8 decoding shared by the layout (character counts) and the PDF text encoders.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

// Decodes the scalar at text[i] and moves i past it; a malformed sequence gives U+FFFD for one byte.
char32_t next_scalar(std::string_view text, std::size_t& i);

// The Unicode scalar values of a text; a malformed sequence gives U+FFFD per bad byte.
std::vector<char32_t> decode_utf8(std::string_view text);

// The number of Unicode scalar values, counted by the same rules as decode_utf8.
std::size_t count_scalars(std::string_view text);

}  // namespace pennaro::pdf
