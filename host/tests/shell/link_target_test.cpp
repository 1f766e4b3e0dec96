#include "shell/link_target.hpp"

#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) EXPECT_EQ(is_openable_target(c.target), c.opens) << c.target;
}

TEST(OpenPattern, RefusalNamesThePositionAndThePattern) {
  EXPECT_EQ(open_refusal_text(),
            "Scoped command argument at position 0 was found, but failed regex validation "
            "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
}

}  // namespace
}  // namespace pennaro
