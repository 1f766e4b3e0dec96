/*
 * Checks the export tree that build_export_tree makes from Markdown by writing it in the one-line
 * notation from tree_notation and comparing strings. Four case tables share one parametrized test:
 * blocks, inline runs, wikilinks, and superscript/subscript pairs. Two direct tests then cover
 * plain_text and mark_delimited on hand-built runs.
 */
#include "export_tree/tree_notation.hpp"
#include "pdf_export/export_tree.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

using testing::notation;

// The name also becomes the gtest test name, so it must use only letters, digits and underscores.
struct TreeCase {
  const char* name;
  const char* markdown;
  const char* tree;
};

// Prints only the case name. The Markdown is shown by the failure message in the test body.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class BuildExportTree : public ::testing::TestWithParam<TreeCase> {};

// Streams the Markdown on failure so a mismatch shows the input next to the two notations.
TEST_P(BuildExportTree, BuildsTheExpectedTree) {
  EXPECT_EQ(notation(build_export_tree(GetParam().markdown)), GetParam().tree) << GetParam().markdown;
}

// As these cases show, even an empty or HTML-only document gives one empty paragraph, P(). Inline
// HTML tags are dropped but their text is kept. An ordered list keeps its first number, including
// 0. A code block loses only one final line feed and keeps the whole info string as its language.
// Text inside code is never styled and never turned into links.
const TreeCase kBlocks[] = {
    {"empty_document", "", "P()"},
    {"raw_html_only", "<div>\nx\n</div>\n", "P()"},
    {"inline_html_dropped", "a <b>c</b>", "P(\"a \" \"c\")"},
    {"atx_heading_levels", "# a\n###### f", "H1(\"a\") H6(\"f\")"},
    {"setext_heading", "T\n===", "H1(\"T\")"},
    {"empty_heading_kept", "#", "H1()"},
    {"rule_between_paragraphs", "a\n\n---\n\nb", "P(\"a\") HR P(\"b\")"},
    {"blockquote_with_list", "> q\n>\n> - i", "Q(P(\"q\") UL(LI(P(\"i\"))))"},
    {"tasks_and_plain_item", "- [x] fait\n- [ ] non\n- a", "UL(LI[x](P(\"fait\")) LI[ ](P(\"non\")) LI(P(\"a\")))"},
    {"ordered_start", "3. a\n4. b", "OL3(LI(P(\"a\")) LI(P(\"b\")))"},
    {"ordered_start_zero", "0. a", "OL0(LI(P(\"a\")))"},
    {"tight_item_text_then_heading", "- a\n  # h", "UL(LI(P(\"a\") H1(\"h\")))"},
    {"nested_lists", "- a\n  1. b", "UL(LI(P(\"a\") OL1(LI(P(\"b\")))))"},
    {"fenced_code_with_info", "```json\n{}\n```", "CODE[json]\"{}\""},
    {"fenced_code_whole_info_string", "```rust ignore\nx\n```", "CODE[rust ignore]\"x\""},
    {"fenced_code_without_info", "```\nx\n```", "CODE\"x\""},
    {"only_one_final_line_feed_removed", "```\nx\n\n```", "CODE\"x\n\""},
    {"indented_code_has_no_language", "    code\n", "CODE\"code\""},
    {"code_text_not_styled_or_passed", "```\n**x^2^** [[A]]\n```", "CODE\"**x^2^** [[A]]\""},
    {"table_keeps_styled_cells", "| *a* | b |\n|:-|-:|\n| **c** | `d` |\n| e | |",
     "TABLE([i\"a\"][\"b\"] / [b\"c\"][`d`] / [\"e\"][])"},
    {"table_in_quote", "> | a |\n> |---|\n> | b |", "Q(TABLE([\"a\"] / [\"b\"]))"},
};
// The case names are used unchanged as test names, unlike the sanitised names in the dispatch
// suite.
INSTANTIATE_TEST_SUITE_P(Blocks, BuildExportTree, ::testing::ValuesIn(kBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// An image becomes its own block placed before the paragraph, heading, link or table it was in.
// Inside a list item it stays in that item. Its alt text is the plain text of its description. An
// image inside another image's description gives two blocks, outer first.
const TreeCase kInlines[] = {
    {"strong_then_text", "**a** b", "P(b\"a\" \" b\")"},
    {"style_flags_are_switches", "*a *b* c*", "P(i\"a \" i\"b\" \" c\")"},
    {"strikethrough", "~~x~~ y", "P(s\"x\" \" y\")"},
    {"single_tilde_is_subscript_not_struck", "H~2~O", "P(\"H\" ~\"2\" \"O\")"},
    {"soft_break_is_one_space", "a\nb", "P(\"a\" \" \" \"b\")"},
    {"soft_break_keeps_flags", "**a\nb**", "P(b\"a\" b\" \" b\"b\")"},
    {"hard_break", "a  \nb", "P(\"a\" BR \"b\")"},
    {"code_span", "a `b` c", "P(\"a \" `b` \" c\")"},
    {"link_keeps_destination_not_title", "[t *u*](http://x/y \"titre\")", "P(L<http://x/y>(\"t \" i\"u\"))"},
    {"entities_resolved", "a &amp; b", "P(\"a & b\")"},
    {"image_alone", "![logo](a.png)", "IMG(a.png|logo)"},
    {"image_hoisted_before_paragraph", "Voir ![logo](a.png) ici", "IMG(a.png|logo) P(\"Voir \" \" ici\")"},
    {"image_alt_is_plain_text", "![*a* `b` [c](u)](x.png)", "IMG(x.png|a b c)"},
    {"image_hoisted_from_heading", "# T ![i](x.png) u", "IMG(x.png|i) H1(\"T \" \" u\")"},
    {"image_hoisted_from_link", "[![i](x.png) t](u)", "IMG(x.png|i) P(L<u>(\" t\"))"},
    {"image_hoisted_from_table", "| a ![i](x.png) |\n|---|\n| b |", "IMG(x.png|i) TABLE([\"a \"] / [\"b\"])"},
    {"image_in_list_item_stays_in_item", "- ![i](x.png)", "UL(LI(IMG(x.png|i)))"},
    {"image_inside_image_description", "![a ![b](y.png) c](x.png)", "IMG(x.png|a b c) IMG(y.png|b)"},
};
INSTANTIATE_TEST_SUITE_P(Inlines, BuildExportTree, ::testing::ValuesIn(kInlines),
                         [](const auto& info) { return std::string(info.param.name); });

// A wikilink is found only when the whole [[target]] sits in one text event. The link gets the URL
// target.md and the shown text target. An empty or bracketed target stops the search for the rest
// of that text, so "[[]] [[B]]" stays plain. A pipe is kept as part of the target.
const TreeCase kWikilinks[] = {
    {"one_text_event", "[[Page]]", "P(L<Page.md>(\"Page\"))"},
    {"text_around", "voir [[A]] et [[B]].", "P(\"voir \" L<A.md>(\"A\") \" et \" L<B.md>(\"B\") \".\")"},
    {"empty_target", "[[]]", "P(\"[[]]\")"},
    {"bracket_in_target", "[[a]b]]", "P(\"[[a]b]]\")"},
    {"unclosed", "[[a", "P(\"[[a\")"},
    {"bad_first_target_stops_the_run", "[[]] [[B]]", "P(\"[[]] [[B]]\")"},
    {"bad_target_after_links_stops_the_rest", "[[A]][[B]] t [[]] [[C]]",
     "P(L<A.md>(\"A\") L<B.md>(\"B\") \" t [[]] [[C]]\")"},
    {"pipe_has_no_meaning", "[[a|b]]", "P(L<a|b.md>(\"a|b\"))"},
    {"keeps_style", "*[[P]]*", "P(L<P.md>(i\"P\"))"},
    {"split_over_text_events_not_found", "[[a *b* c]]", "P(\"[[a \" i\"b\" \" c]]\")"},
    {"in_heading_quote_item_and_cell", "# [[H]]\n> [[Q]]\n\n- [[I]]\n\n| [[C]] |\n|---|\n| [[R]] |",
     "H1(L<H.md>(\"H\")) Q(P(L<Q.md>(\"Q\"))) UL(LI(P(L<I.md>(\"I\")))) "
     "TABLE([L<C.md>(\"C\")] / [L<R.md>(\"R\")])"},
    {"sup_inside_wikilink", "[[x^2^]]", "P(L<x^2^.md>(\"x\" ^\"2\"))"},
    {"inside_a_link", "[voir [[A]]](u)", "P(L<u>(\"voir \" L<A.md>(\"A\")))"},
    {"in_ordered_item_and_nested_quote", "1. x^2^ [[A]]\n   > ^b^",
     "OL1(LI(P(\"x\" ^\"2\" \" \" L<A.md>(\"A\")) Q(P(^\"b\"))))"},
};
INSTANTIATE_TEST_SUITE_P(Wikilinks, BuildExportTree, ::testing::ValuesIn(kWikilinks),
                         [](const auto& info) { return std::string(info.param.name); });

// A ^ or ~ pair marks its content only when the content is not empty, stays on one line, and
// neither starts nor ends with Unicode white space. The no-break, ideographic and next-line spaces
// count as white space, while the zero-width space does not. After the first refused pair, the
// rest of the text stays plain.
const TreeCase kSupSub[] = {
    {"superscript", "x^2^", "P(\"x\" ^\"2\")"},
    {"blanks_at_both_ends_refused", "a ^ b ^", "P(\"a ^ b ^\")"},
    {"blank_inside_allowed", "^a b^", "P(^\"a b\")"},
    {"empty_refused", "^^", "P(\"^^\")"},
    {"no_break_space_is_white", "^\u00a0a^", "P(\"^\u00a0a^\")"},
    {"ideographic_space_at_end_is_white", "^a\u3000^", "P(\"^a\u3000^\")"},
    {"next_line_at_start_is_white", "~\u0085a\\~", "P(\"~\u0085a~\")"},
    {"zero_width_space_is_not_white", "^\u200ba^", "P(^\"\u200ba\")"},
    {"first_pair_then_lone_caret", "a^b c^d^", "P(\"a\" ^\"b c\" \"d^\")"},
    {"two_pairs", "x^2^ y^3^", "P(\"x\" ^\"2\" \" y\" ^\"3\")"},
    {"adjacent_pairs_then_refused_rest", "x^2^^3^ ^ a^ b^c^", "P(\"x\" ^\"2\" ^\"3\" \" ^ a^ b^c^\")"},
    {"keeps_bold", "**x^2^**", "P(b\"x\" b^\"2\")"},
    {"inside_link", "[x^2^](u)", "P(L<u>(\"x\" ^\"2\"))"},
    {"escaped_tildes_give_subscript", "H\\~2\\~O", "P(\"H\" ~\"2\" \"O\")"},
    {"sup_then_sub_in_one_run", "a^b\\~c\\~^", "P(\"a\" ^\"b\" ^~\"c\")"},
    {"code_span_untouched", "`x^2^`", "P(`x^2^`)"},
    {"pair_over_soft_break_not_found", "^a\nb^", "P(\"^a\" \" \" \"b^\")"},
};
INSTANTIATE_TEST_SUITE_P(SupSub, BuildExportTree, ::testing::ValuesIn(kSupSub),
                         [](const auto& info) { return std::string(info.param.name); });

// The parts are "a", then "b" from the code inside the link, then the hard break as a space, then
// "c", which gives "ab c". No runs give "".
TEST(PlainText, JoinsTextsCodeAndLinksWithBreaksAsSpaces) {
  std::vector<ExportRun> runs{export_run::Text{"a"}, export_run::Link{{export_run::CodeSpan{"b"}}, "u"},
                              export_run::HardBreak{}, export_run::Text{"c", true}};
  EXPECT_EQ(plain_text(runs), "ab c");
  EXPECT_EQ(plain_text({}), "");
}

// The run keeps the flags it already had. Only the last positional field turns from false to true,
// and the tilde delimiters are removed from its text.
TEST(MarkDelimited, KeepsTheOtherMarkWhenNested) {
  std::vector<ExportRun> runs{export_run::Text{"~a~", false, true, false, true, false}};
  mark_delimited(runs, '~', DelimitedMark::subscript);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], ExportRun(export_run::Text{"a", false, true, false, true, true}));
}

}  // namespace
}  // namespace pennaro
