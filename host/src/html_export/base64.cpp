#include "html_export/base64.hpp"

namespace pennaro {

// Standard base64 with "+" and "/" and "=" padding. Each three-byte group becomes four characters.
// A tail of one or two bytes is padded to four characters. For example, "Ma" becomes "TWE=". The
// reserve is exactly the output length.
std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  for (; at + 3 <= bytes.size(); at += 3) {
    unsigned group = (byte(at) << 16) | (byte(at + 1) << 8) | byte(at + 2);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  std::size_t rest = bytes.size() - at;
  if (rest > 0) {
    unsigned group = byte(at) << 16;
    if (rest == 2) group |= byte(at + 1) << 8;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace pennaro
