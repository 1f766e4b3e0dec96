#include "html_export/escape_html.hpp"
#include "html_export/html_pre_pass.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

struct PrePassCase {
  const char* name;
  const char* markdown;
  const char* expected;
};

void PrintTo(const PrePassCase& c, std::ostream* os) { *os << c.name; }

class HtmlPrePassCases : public ::testing::TestWithParam<PrePassCase> {};

TEST_P(HtmlPrePassCases, RewritesPairs) { EXPECT_EQ(HtmlPrePass(GetParam().markdown), GetParam().expected); }

const PrePassCase kPrePass[] = {
    {"superscript", "x^2^", "x<sup>2</sup>"},
    {"subscript", "H~2~O", "H<sub>2</sub>O"},
    {"strikethrough_left_alone", "~~barré~~", "~~barré~~"},
    {"blank_inside", "^a b^", "<sup>a b</sup>"},
    {"blank_after_opener", "^ a^", "^ a^"},
    {"blank_before_closer", "^a ^", "^a ^"},
    {"empty_pair", "^^", "^^"},
    {"refused_closer_opens_next_pair", "a ^ b^c^", "a ^ b<sup>c</sup>"},
    {"content_escaped", "^a&b^", "<sup>a&amp;b</sup>"},
    {"content_quote_escaped", "^\"<b>\"^", "<sup>&quot;&lt;b&gt;&quot;</sup>"},
    {"two_pairs_on_a_line", "x^2^ et y^3^\n", "x<sup>2</sup> et y<sup>3</sup>\n"},
    {"never_spans_lines", "^a\nb^\n", "^a\nb^\n"},
    {"no_break_space_is_white", "^\u00a0a^", "^\u00a0a^"},
    {"em_space_is_white", "~a\u2003~", "~a\u2003~"},
    {"sub_inside_sup", "^a~b~^", "<sup>a<sub>b</sub></sup>"},
    {"tilde_next_to_tilde_never_pairs", "~a~~b~", "~a~~b~"},
    {"closing_tilde_next_to_tilde", "~a ~~b~~", "~a ~~b~~"},
    {"sub_beside_strike", "~~s~~ H~2~O", "~~s~~ H<sub>2</sub>O"},
    {"backtick_fence_spared", "```\nx^2^\n```\ny^2^\n", "```\nx^2^\n```\ny<sup>2</sup>\n"},
    {"indented_fence_with_info", "  ```js\nx^2^\n  ```\n", "  ```js\nx^2^\n  ```\n"},
    {"unclosed_fence_spares_the_rest", "```\nx^2^\ny^2^", "```\nx^2^\ny^2^"},
    {"tilde_fence_not_spared", "~~~\nx^2^\n~~~\n", "~~~\nx<sup>2</sup>\n~~~\n"},
    {"inline_code_not_spared", "`x^2^`", "`x<sup>2</sup>`"},
    {"link_destination_not_spared", "[a](http://h/~a/~b)", "[a](http://h/<sub>a/</sub>b)"},
    {"last_line_without_line_feed", "a\nb^c^", "a\nb<sup>c</sup>"},
    {"crlf_line", "x^2^\r\n", "x<sup>2</sup>\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Lines, HtmlPrePassCases, ::testing::ValuesIn(kPrePass),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkPairsInLine, UsesTheGivenTag) {
  EXPECT_EQ(mark_pairs_in_line("a|b|", '|', "mark"), "a<mark>b</mark>");
  EXPECT_EQ(mark_pairs_in_line("x^2^", '~', "sub"), "x^2^");
}

TEST(EscapeHtml, EscapesAmpersandFirstAndKeepsTheApostrophe) {
  EXPECT_EQ(escape_html("a&lt;<>\"'"), "a&amp;lt;&lt;&gt;&quot;'");
  EXPECT_EQ(escape_html(""), "");
}

}  // namespace
}  // namespace pennaro
