#include "shell/link_target.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace pennaro {
namespace {

TEST(OpenPattern, OnlyWebMailAndTelephoneTargetsWithAWordAndMore) {
  struct Case {
    std::string_view target;
    bool opens;
  } cases[] = {
      {"https://host", true},
      {"https://example.org/page?q=1", true},
      {"http://ab", true},
      {"http://a", false},  // a word character, then nothing more
      {"http://", false},
      {"https://-x.org", false},  // the first character after the scheme must be a word character
      {"mailto:ab", true},
      {"mailto:a", false},
      {"mailto:someone@example.org", true},
      {"tel:12", true},
      {"tel:1", false},
      {"HTTPS://host", false},  // the scheme is matched exactly
      {"/home/user/Note.md", false},
      {"C:\\Users\\Note.md", false},
      {"Note.md", false},
      {"Note", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {" https://host", false},  // matched from the start
      {"", false},
      {"https://a\n", false},  // "." takes no line terminator
      {"https://a\r", false},
      {"https://a\nb", false},
      {"https://ab\n", true},
      {"https://a\t", true},
      {"https://a\xC3\xA9", true},  // any other byte
      {"https://\xC3\xA9t\xC3\xA9", false},  // \w is ASCII only
      {"https://_x", true},
      {"mailto:", false},
      {"tel:\n1", false},
      {"httpss://host", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_openable_target(c.target), c.opens) << c.target;
}

// Every short target over an alphabet of the characters that matter, set against the
// pattern itself: the regular-expression engine is fine on inputs this short.
TEST(OpenPattern, AgreesWithTheRegularExpressionOnEveryShortTarget) {
  const std::regex pattern{std::string(kOpenPattern), std::regex::ECMAScript};
  const std::string prefixes[] = {"", "mailto:", "tel:", "http://", "https://", "http:/", "https:", "tel", "ftp://"};
  const std::string alphabet = std::string("a_9-:/\n\r \xC3.", 11);
  for (const std::string& prefix : prefixes) {
    std::vector<std::string> tails = {""};
    for (int length = 1; length <= 4; ++length) {
      std::vector<std::string> longer;
      for (const std::string& tail : tails) {
        for (char c : alphabet) longer.push_back(tail + c);
      }
      for (const std::string& tail : longer) {
        std::string target = prefix + tail;
        bool expected = std::regex_search(target, pattern);
        ASSERT_EQ(is_openable_target(target), expected) << '"' << target << '"';
      }
      tails = std::move(longer);
    }
  }
}

// The stack-hungry engine died near 28,000 characters; the matcher takes any length.
TEST(OpenPattern, LongTargetsAreMatchedWithoutRecursion) {
  EXPECT_TRUE(is_openable_target("https://" + std::string(1'000'000, 'a')));
  EXPECT_TRUE(is_openable_target("https://a" + std::string(1'000'000, '-')));
  EXPECT_FALSE(is_openable_target("/" + std::string(1'000'000, 'a')));
}

TEST(OpenPattern, RefusalNamesThePositionAndThePattern) {
  EXPECT_EQ(open_refusal_text(),
            "Scoped command argument at position 0 was found, but failed regex validation "
            "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
}

}  // namespace
}  // namespace pennaro
