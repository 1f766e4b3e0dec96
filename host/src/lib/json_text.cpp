/*
 * Writes JSON string literals and string arrays into std::string. It copies plain runs whole and
 * escapes only quotes, backslashes and bytes below 0x20.
 */
#include "lib/json_text.hpp"

namespace pennaro {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The unsigned cast makes bytes 0x80 and up, the pieces of UTF-8 characters, count as plain,
    // so they are copied unchanged.
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
    // Runs of characters written as themselves are copied whole.
    out.append(text.substr(plain_start, i - plain_start));
    plain_start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:  // the other control characters
        out += "\\u00";
        out.push_back(hex[(c >> 4) & 0xF]);
        out.push_back(hex[c & 0xF]);
    }
  }
  // This is the run after the last escape, or the whole text when nothing needed escaping.
  out.append(text.substr(plain_start));
  out.push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  // Two bytes are reserved for the quotes; escapes may still make the string grow.
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

std::string json_string_array(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out.push_back(',');
    append_json_string(out, texts[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace pennaro
