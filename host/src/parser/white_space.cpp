/*
 * Tests the first or last UTF-8 sequence of a string against the Unicode White_Space set. Only the
 * lead byte's length and the continuation bits are checked, so a sequence cut off at either end of
 * the text counts as not white space.
 */
#include "parser/white_space.hpp"

namespace pennaro {
namespace {

// Decodes the UTF-8 sequence of `length` bytes at `bytes`; malformed input gives U+FFFD.
char32_t decode(const unsigned char* bytes, std::size_t length) {
  if (length == 1) return bytes[0];
  // The mask keeps the lead byte's payload bits: for length 2 it is 0x1F. So "\xC2\xA0" gives
  // (0x02 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t value = bytes[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0xFFFD;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  return value;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A continuation byte or a byte of 0xF8 or above as lead is taken as one byte on its own.
  return 1;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool starts_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t length = sequence_length(bytes[0]);
  // A sequence cut off by the end of the text is not white space.
  if (length > text.size()) return false;
  return is_white_space(decode(bytes, length));
}

std::string_view trim_start_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = sequence_length(static_cast<unsigned char>(text[0]));
    // Stops at the first code point that is not white space or is cut off, so malformed input is
    // never skipped.
    if (length > text.size() || !starts_with_white_space(text)) break;
    text.remove_prefix(length);
  }
  return text;
}

bool ends_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Step back over continuation bytes to the lead byte of the last sequence.
  std::size_t lead = text.size() - 1;
  while (lead > 0 && (bytes[lead] & 0xC0) == 0x80 && text.size() - lead < 4) --lead;
  std::size_t length = text.size() - lead;
  // The trailing bytes must be exactly the length the lead byte announces; a truncated or overlong
  // tail counts as not white space.
  if (sequence_length(bytes[lead]) != length) return false;
  return is_white_space(decode(bytes + lead, length));
}

}  // namespace pennaro
