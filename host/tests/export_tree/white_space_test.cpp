/*
 * Checks the white-space helpers used by the pair rule. is_white_space must match exactly the
 * Unicode White_Space code points. The start and end checks must decode one, two, three or four
 * byte UTF-8 code points. Trimming must stop at the first code point that is not white space.
 * is_pair_content must refuse empty content, content with a line break, and content that begins or
 * ends with white space.
 */
#include "parser/white_space.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

// The second list holds code points just outside each range, plus the zero-width space, BOM and
// replacement character. These must all be refused.
TEST(WhiteSpace, IsExactlyTheUnicodeWhiteSpaceSet) {
  const char32_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                            0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // The neighbours of every range, and look-alikes that are not white space.
  const char32_t not_white[] = {0x00,   0x08,   0x0E,   0x1F,   0x21,   0x84,   0x86,   0x9F,
                                0xA1,   0x167F, 0x1681, 0x180E, 0x1FFF, 0x200B, 0x2027, 0x202A,
                                0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0xFFFD};
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : not_white) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpace, FirstAndLastCodePointsOfUtf8Text) {
  struct Case {
    const char* text;
    bool starts;
    bool ends;
  };
  for (const Case& c : {
           Case{"", false, false},
           Case{"a", false, false},
           Case{" a\t", true, true},
           Case{"\u0085a\u0085", true, true},      // two bytes
           Case{"\u2028a\u3000", true, true},      // three bytes
           Case{"\u00e9a\u00e9", false, false},    // accented letters are not white
           Case{"\U0001F600a\U0001F600", false, false},  // four bytes
           Case{"\u200Ba\u200B", false, false},    // zero-width space
       }) {
    // The empty text must give false for both checks.
    EXPECT_EQ(starts_with_white_space(c.text), c.starts) << c.text;
    EXPECT_EQ(ends_with_white_space(c.text), c.ends) << c.text;
  }
  // Removes the ideographic space, space and tab, then stops at the backtick. An accented letter
  // first means nothing is removed.
  EXPECT_EQ(trim_start_white_space("\u3000 \t```"), "```");
  EXPECT_EQ(trim_start_white_space("\u00e9 "), "\u00e9 ");
}

// Each refusal shows one rule: empty content, a line feed, leading no-break space, and a trailing
// paragraph separator.
TEST(WhiteSpace, PairContentRule) {
  EXPECT_TRUE(is_pair_content("a b"));
  EXPECT_TRUE(is_pair_content("x"));
  EXPECT_FALSE(is_pair_content(""));
  EXPECT_FALSE(is_pair_content("a\nb"));
  EXPECT_FALSE(is_pair_content("\u00a0a"));
  EXPECT_FALSE(is_pair_content("a\u2029"));
}

}  // namespace
}  // namespace pennaro
