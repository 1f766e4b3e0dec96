/*
 * Formats the pieces of PDF syntax the writer emits: numbers, hex and text strings, names, and
 * Flate-compressed stream data. Each function stands alone and returns a new string or buffer;
 * deflate_bytes throws std::runtime_error when zlib fails.
 */
#include "pdf_export/pdf_syntax.hpp"

#include "pdf_export/utf8.hpp"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pennaro::pdf {

std::string format_number(float value) {
  // NaN and infinities have no PDF form, so they become 0.
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  // Fixed notation never writes an exponent; e.g. 1.5 prints as "1.5000" and trims to "1.5", while
  // 2 goes "2.0000" → "2." → "2".
  std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // Values that round to zero from below, e.g. -0.00001 → "-0.0000" → "-0", are written as 0.
  if (text == "-0") text = "0";
  return text;
}

std::string hex_string(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Two digits per byte plus the two brackets.
  out.reserve(bytes.size() * 2 + 2);
  out.push_back('<');
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  out.push_back('>');
  return out;
}

std::string text_string(std::string_view utf8) {
  std::string utf16 = "\xFE\xFF";
  const auto unit = [&](unsigned value) {
    utf16.push_back(static_cast<char>(value >> 8));
    utf16.push_back(static_cast<char>(value & 0xFF));
  };
  for (char32_t c : decode_utf8(utf8)) {
    // Characters above U+FFFF become a surrogate pair; e.g. U+1F600 gives v = 0xF600 and units
    // 0xD83D, 0xDE00.
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(c);
    }
  }
  return hex_string(utf16);
}

std::string name_object(std::string_view name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : name) {
    // Anything else, including spaces and '#', is escaped; e.g. "A B" becomes "/A#20B".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '+' || c == '_' || c == '.';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('#');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
  return out;
}

std::vector<std::uint8_t> deflate_bytes(std::span<const std::uint8_t> bytes) {
  // compressBound is the most compress2 can write; compress2 overwrites size with the bytes
  // actually written, and the resize keeps only those.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    throw std::runtime_error("compression of a PDF stream failed");
  }
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> deflate_text(std::string_view text) {
  return deflate_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace pennaro::pdf
