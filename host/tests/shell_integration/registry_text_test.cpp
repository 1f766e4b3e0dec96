/*
 * Checks the conversion between registry value bytes, stored as UTF-16 little-endian, and the
 * UTF-8 text the commands work with, and back again for multi-strings. Decoding drops trailing
 * NULs, ignores an odd last byte and turns unpaired surrogates into U+FFFD. For multi-string
 * values it also turns the separating NULs into line feeds.
 */
#include "platform/registry_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pennaro {
namespace {

using namespace std::string_literals;

// Builds the byte form the registry holds, low byte first for each code unit. For example, u'A'
// (0x0041) gives byte 0x41 and then 0x00.
std::string utf16le(std::u16string_view units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

TEST(RegistryText, DecodesUtf16AndDropsTrailingNuls) {
  using T = RegistryValueType;
  EXPECT_EQ(decode_registry_utf16(utf16le(u"C:\\Bin;D:\\x\0\0"s), T::string), "C:\\Bin;D:\\x");
  EXPECT_EQ(decode_registry_utf16(utf16le(u"%USERPROFILE%\\b\0"s), T::expandable_string), "%USERPROFILE%\\b");
  EXPECT_EQ(decode_registry_utf16(utf16le(u"\u00C9diteur \u20AC \U0001F600"), T::string),
            "\xC3\x89" "diteur \xE2\x82\xAC \xF0\x9F\x98\x80");
  EXPECT_EQ(decode_registry_utf16("", T::string), "");
  // An odd last byte is not a code unit.
  EXPECT_EQ(decode_registry_utf16(utf16le(u"AB") + "C", T::string), "AB");
}

// Each case becomes exactly one replacement character with the text around it kept: a high
// surrogate followed by a non-surrogate, a lone low surrogate, and a high surrogate cut off by the
// end.
TEST(RegistryText, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  std::u16string lone_high = u"a";
  lone_high += char16_t(0xD83D);
  lone_high += u"b";
  EXPECT_EQ(decode_registry_utf16(utf16le(lone_high), RegistryValueType::string), "a" + replacement + "b");
  std::u16string lone_low = u"a";
  lone_low += char16_t(0xDE00);
  EXPECT_EQ(decode_registry_utf16(utf16le(lone_low), RegistryValueType::string), "a" + replacement);
  std::u16string high_at_end = u"a";
  high_at_end += char16_t(0xD83D);
  EXPECT_EQ(decode_registry_utf16(utf16le(high_at_end), RegistryValueType::string), "a" + replacement);
}

// Only multi_string maps NUL to line feed; a plain string keeps its inner NUL. Storing a
// multi-string ends every line with a NUL. Given the extra list-ending NUL, finish_registry_text
// restores the text exactly, ';' included.
TEST(RegistryText, MultiStringNulsBecomeLineFeedsAndBack) {
  EXPECT_EQ(decode_registry_utf16(utf16le(u"A\0B\0\0"s), RegistryValueType::multi_string), "A\nB");
  EXPECT_EQ(decode_registry_utf16(utf16le(u"A\0B\0\0"s), RegistryValueType::string), "A\0B"s);
  EXPECT_EQ(registry_text_to_store("A\nB", RegistryValueType::multi_string), "A\0B\0"s);
  EXPECT_EQ(registry_text_to_store("A\nB", RegistryValueType::string), "A\nB");
  EXPECT_EQ(finish_registry_text(registry_text_to_store("A\nB;C", RegistryValueType::multi_string) + '\0',
                                 RegistryValueType::multi_string),
            "A\nB;C");
}

}  // namespace
}  // namespace pennaro
