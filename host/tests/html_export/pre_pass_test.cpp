/*
 * Checks HtmlPrePass, which rewrites ^…^ and ~…~ pairs within each line into <sup> and <sub> with
 * escaped content. It leaves fenced and indented code, code spans, link and image targets,
 * reference definitions, autolinks and bare addresses as written. A table of named cases drives a
 * parameterized test, and a timing test guards against scans whose cost grows faster than the
 * line. Two small tests cover mark_pairs_in_line and escape_html.
 */
#include "html_export/escape_html.hpp"
#include "html_export/html_pre_pass.hpp"
#include "html_export/thread_time.hpp"

#include <gtest/gtest.h>


namespace pennaro {
namespace {

using testing::time_over_floor;

// One row of the table: the name becomes the test's suffix and is what failure output prints.
struct PrePassCase {
  const char* name;
  const char* markdown;
  const char* expected;
};

// gtest finds PrintTo by argument-dependent lookup, so a failing case is shown by its name rather
// than as raw bytes.
void PrintTo(const PrePassCase& c, std::ostream* os) { *os << c.name; }

class HtmlPrePassCases : public ::testing::TestWithParam<PrePassCase> {};

TEST_P(HtmlPrePassCases, RewritesPairs) { EXPECT_EQ(HtmlPrePass(GetParam().markdown), GetParam().expected); }

// Rules the rows pin down: a pair needs a non-blank character just inside each marker, Unicode
// spaces count as blank, a pair never spans lines and never reaches across code, and a tilde
// touching another tilde neither opens nor closes, which leaves "~~" to the parser. In "a ^ b^c^"
// the first caret is followed by a blank and cannot open, so the pair formed is "^c^".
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
    {"tilde_fence_spared", "~~~\nx^2^\n~~~\ny^2^\n", "~~~\nx^2^\n~~~\ny<sup>2</sup>\n"},
    {"fence_closed_only_by_its_own_kind", "````\n```\nx^2^\n````\n", "````\n```\nx^2^\n````\n"},
    {"backticks_in_info_make_no_fence", "``` a`b\nx^2^\n", "``` a`b\nx<sup>2</sup>\n"},
    {"indented_code_spared", "texte\n\n    x^2^ ~/a ~/b\n", "texte\n\n    x^2^ ~/a ~/b\n"},
    {"indented_list_text_not_code", "- a\n\n    x^2^\n", "- a\n\n    x<sup>2</sup>\n"},
    {"continuation_line_not_code", "texte\n    x^2^\n", "texte\n    x<sup>2</sup>\n"},
    {"code_span_spared", "`~/.profile, ~/.bash_profile` et x^2^", "`~/.profile, ~/.bash_profile` et x<sup>2</sup>"},
    {"double_backtick_span", "``a ` ~b~`` ~c~", "``a ` ~b~`` <sub>c</sub>"},
    {"unmatched_backtick_is_text", "`x ~a~", "`x <sub>a</sub>"},
    {"pair_does_not_reach_across_code", "~a `b` c~", "~a `b` c~"},
    {"link_destination_spared", "[a](http://h/~a/~b) ~c~", "[a](http://h/~a/~b) <sub>c</sub>"},
    {"link_text_still_marked", "[x^2^](u)", "[x<sup>2</sup>](u)"},
    {"link_with_title_and_parentheses", "[a](h/~a(~b) \"~t~\") ~c~", "[a](h/~a(~b) \"~t~\") <sub>c</sub>"},
    {"angle_destination_spared", "![p](<mes ~a~ images.png>)", "![p](<mes ~a~ images.png>)"},
    {"image_target_spared", "![x^2^](~a~.png)", "![x<sup>2</sup>](~a~.png)"},
    {"reference_definition_spared", "[ref]: https://x.org/~bob/ \"~t~\"", "[ref]: https://x.org/~bob/ \"~t~\""},
    {"autolink_spared", "<https://x.org/~bob/~> ~a~", "<https://x.org/~bob/~> <sub>a</sub>"},
    {"mail_autolink_spared", "<~a~@x.org>", "<~a~@x.org>"},
    {"bare_addresses_spared", "https://x.org/~bob/ puis www.x.org/~alice/ ~a~",
     "https://x.org/~bob/ puis www.x.org/~alice/ <sub>a</sub>"},
    {"html_tag_not_an_autolink", "<b>~a~</b>", "<b><sub>a</sub></b>"},
    {"escaped_bracket_makes_no_link", "\\](~a~)", "\\](<sub>a</sub>)"},
    {"last_line_without_line_feed", "a\nb^c^", "a\nb<sup>c</sup>"},
    {"crlf_line", "x^2^\r\n", "x<sup>2</sup>\r\n"},
};
// The lambda names each instance after the row's name field; gtest accepts only letters, digits
// and underscores there, which every name in the table keeps to.
INSTANTIATE_TEST_SUITE_P(Lines, HtmlPrePassCases, ::testing::ValuesIn(kPrePass),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines built to make a careless scan go back over them: its time would grow with the square.
// Ten times the line may take at most fifteen times the time (against a linear floor).
TEST(HtmlPrePass, TimeGrowsInProportionToTheLine) {
  // Each piece is repeated and the line is ended with a lone "~".
  const auto repeated = [](std::string_view piece, std::size_t times) {
    std::string line;
    for (std::size_t i = 0; i < times; ++i) line += piece;
    return line + "~";
  };
  // No piece closes a pair, so the output must be exactly as long as the input.
  const auto pre_pass = [](const std::string& line) { EXPECT_EQ(HtmlPrePass(line).size(), line.size()); };
  // The pieces repeat "](", a run of backticks and "](<a", forms that open a link target, an angle
  // destination or a code span without closing it.
  for (std::string_view piece : {"](", "`` ` ", "](<a"}) {
    const double small = time_over_floor(repeated(piece, 20000), pre_pass);
    const double large = time_over_floor(repeated(piece, 200000), pre_pass);
    // Both times are already divided by a linear floor, so the large line's ratio may be at most
    // one and a half times the small one's.
    EXPECT_LE(large * 10, 15 * small) << piece;
  }
}

TEST(MarkPairsInLine, UsesTheGivenTag) {
  // The marker and the tag are parameters: a '|' pair becomes <mark>, and a '~' pass leaves carets
  // alone.
  EXPECT_EQ(mark_pairs_in_line("a|b|", '|', "mark"), "a<mark>b</mark>");
  EXPECT_EQ(mark_pairs_in_line("x^2^", '~', "sub"), "x^2^");
}

TEST(EscapeHtml, EscapesAmpersandFirstAndKeepsTheApostrophe) {
  // Escaping & first keeps the other replacements from being escaped twice, while text that
  // already holds an entity is escaped once more: "&lt;" becomes "&amp;lt;". The apostrophe is not
  // escaped.
  EXPECT_EQ(escape_html("a&lt;<>\"'"), "a&amp;lt;&lt;&gt;&quot;'");
  EXPECT_EQ(escape_html(""), "");
}

}  // namespace
}  // namespace pennaro
