/*
 * Converts registry text between its stored form and the program's UTF-8 text.
 * decode_registry_utf16 reads little-endian UTF-16 units, joins surrogate pairs, writes each code
 * point through append_utf8, and passes the result to finish_registry_text. finish_registry_text
 * drops trailing NULs and turns a multi-string's inner NULs into line feeds; it is also called on
 * its own for text that is already UTF-8. registry_text_to_store goes the other way for writes.
 */
#include "platform/registry_text.hpp"

#include <cstdint>

namespace pennaro {

namespace {

// Picks the byte count from the code point's range. For example, U+00E9 gives 0xC0|3 = 0xC3 and
// then 0x80|0x29 = 0xA9. The callers here never pass more than U+10FFFF, so the four-byte branch
// is enough.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

constexpr std::uint32_t replacement_character = 0xFFFD;

}  // namespace

std::string decode_registry_utf16(std::string_view bytes, RegistryValueType type) {
  // Integer division drops an odd last byte.
  std::size_t units = bytes.size() / 2;
  // The low byte comes first: the bytes 0x41 0x00 make the unit 0x0041.
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  std::string text;
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t first = unit(i);
    // A high surrogate joins with a following low one. For example, 0xD83D 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600.
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < units) {
      std::uint16_t second = unit(i + 1);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        append_utf8(text, 0x10000 + ((static_cast<std::uint32_t>(first) - 0xD800) << 10) + (second - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone high surrogate, a stray low one, or a high surrogate in the last position becomes
    // U+FFFD.
    append_utf8(text, (first >= 0xD800 && first <= 0xDFFF) ? replacement_character : first);
  }
  return finish_registry_text(std::move(text), type);
}

std::string finish_registry_text(std::string text, RegistryValueType type) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // For example, "a\0b\0\0" loses its trailing NULs to become "a\0b", then turns into "a\nb".
  if (type == RegistryValueType::multi_string) {
    for (char& c : text) {
      if (c == '\0') c = '\n';
    }
  }
  return text;
}

std::string registry_text_to_store(std::string_view data, RegistryValueType type) {
  std::string text(data);
  // Text of the other types is returned unchanged.
  if (type != RegistryValueType::multi_string) return text;
  for (char& c : text) {
    if (c == '\n') c = '\0';
  }
  // A list ends with an empty text; the terminating NUL of the write closes it.
  text.push_back('\0');
  return text;
}

}  // namespace pennaro
