/*
 * Maps Unicode scalars to WinAnsiEncoding bytes: printable ASCII and 0xA0–0xFF keep their own
 * values, and codes 0x80–0x9F are found by scanning kHighControls, whose index k stands for code
 * 0x80 + k. to_win_ansi decodes the UTF-8 and encodes each scalar, putting '?' for any without a
 * code.
 */
#include "pdf_export/winansi.hpp"

#include "pdf_export/utf8.hpp"

#include <array>

namespace pennaro::pdf {
namespace {

// Code points of 0x80..0x9F in WinAnsiEncoding (0 where the code is unused).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

unsigned char win_ansi_code(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (std::size_t k = 0; k < kHighControls.size(); ++k) {
    // Zero slots are skipped, so they never match an input scalar.
    if (kHighControls[k] != 0 && kHighControls[k] == c) return static_cast<unsigned char>(0x80 + k);
  }
  return 0;
}

namespace {
char encode(char32_t c) {
  const unsigned char code = win_ansi_code(c);
  return code != 0 ? static_cast<char>(code) : '?';
}
}  // namespace

std::string to_win_ansi(std::string_view utf8) {
  std::string out;
  for (char32_t c : decode_utf8(utf8)) out.push_back(encode(c));
  return out;
}

}  // namespace pennaro::pdf
