// Metrics, tokens, greedy wrapping and line drawing, checked on written PDFs.
#include "pdf_export/run_layout.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace pennaro::pdf::testing {
namespace {

using export_run::Text;

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(TextMetricsTest, ValuesAt11Points) {
  EXPECT_FLOAT_EQ(char_width(11), 2.0178857f);
  EXPECT_FLOAT_EQ(line_height(11), 5.238742f);
  EXPECT_FLOAT_EQ(baseline_offset(11), 3.2984674f);
  EXPECT_FLOAT_EQ(strike_rise(11), 1.1641649f);
  EXPECT_FLOAT_EQ(char_width(28), 5.1364365f);
  EXPECT_FLOAT_EQ(line_height(10), 4.7624927f);
}

TEST(TextMetricsTest, MostCharactersOnALine) {
  const struct {
    float size, indent;
    std::size_t expected;
  } cases[] = {{11, 0, 84}, {11, 6, 81}, {11, 150, 10}, {11, 300, 10}, {22, 0, 42}, {9.35f, 0, 99}};
  for (const auto& c : cases) EXPECT_EQ(max_line_chars(c.size, c.indent), c.expected) << c.size << " " << c.indent;
}

TEST(TextLayoutTest, TokensAlternateBetweenWhiteSpaceAndText) {
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"mot", {"mot"}},
      {"  deux  mots ", {"  ", "deux", "  ", "mots", " "}},
      {"a\u00A0b\u3000c", {"a", "\u00A0", "b", "\u3000", "c"}},
      {"été\tçà", {"été", "\t", "çà"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_tokens(c.text), c.tokens) << c.text;
}

std::vector<std::size_t> line_lengths(const std::vector<LayoutLine>& lines) {
  std::vector<std::size_t> lengths;
  for (const LayoutLine& line : lines) {
    std::string text;
    for (const LayoutPiece& entry : line) text += entry.text;
    lengths.push_back(text.size());
  }
  return lengths;
}

TEST(TextLayoutTest, GreedyWrappingByCharacterCount) {
  const struct {
    std::string name;
    std::string text;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {"exactly 84 stays", repeat('a', 40) + " " + repeat('b', 43), {84}},
      {"85 breaks before the word", repeat('a', 40) + " " + repeat('b', 44), {41, 44}},
      {"a space that does not fit is dropped", repeat('a', 84) + " b", {84, 1}},
      {"a long word stands alone", "x " + repeat('w', 300) + " y", {2, 300, 1}},
      {"leading space of the paragraph stays", "  a", {3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_lengths(wrap_pieces({LayoutPiece{c.text}}, 84)), c.lengths) << c.name;
  }
}

TEST(TextLayoutTest, AdjacentPiecesAreSeparateTokensAndKeepTheirFlags) {
  std::vector<LayoutPiece> pieces;
  flatten_runs({Text{"gras", true}, Text{"suite"}, export_run::CodeSpan{"c"}, export_run::HardBreak{},
                export_run::Link{{Text{"lien", false, true}}, "u"}},
               false, true, pieces);
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_TRUE(pieces[1].bold);  // forced
  EXPECT_FALSE(pieces[2].bold);  // code is never bold
  EXPECT_TRUE(pieces[2].code);
  EXPECT_EQ(pieces[3].text, " ");
  EXPECT_TRUE(pieces[4].link && pieces[4].italic && pieces[4].bold);
  // "gras" and "suite" touch; a line may break between them.
  EXPECT_EQ(line_lengths(wrap_pieces({{"abcdefghi"}, {"jk"}}, 10)), (std::vector<std::size_t>{9, 2}));
}

TEST(TextLayoutTest, ParagraphLinesStepByTheLineHeight) {
  TempDir dir;
  PdfWriter writer = create_writer("Lignes");
  const PdfFonts fonts = set_up_fonts(*writer.document, system_font_source());
  std::string words;
  for (int i = 10; i < 40; ++i) words += "m" + std::to_string(i) + "xyz ";  // 6 characters and a space
  layout_paragraph(writer, fonts, {Text{words}}, 11, 0, false);
  // Twelve words make exactly 84 characters, trailing space included: 12, 12 and 6 words.
  EXPECT_FLOAT_EQ(writer.cursor, 20 + line_height(11) + line_height(11) + line_height(11));
  save_writer(writer, dir.file("lines.pdf"));
  PdfProbe probe(dir.file("lines.pdf"));
  const auto first = probe.find("m10xyz");
  const auto last_of_first = probe.find("m21xyz");
  const auto second = probe.find("m22xyz");
  ASSERT_TRUE(first && last_of_first && second);
  EXPECT_NEAR(first->x_mm, 20, 1e-3);
  EXPECT_NEAR(first->baseline_mm, 20 + 3.2984674, 1e-3);
  EXPECT_NEAR(last_of_first->x_mm, 20 + 77 * 2.0178857, 1e-3);
  EXPECT_NEAR(last_of_first->baseline_mm, first->baseline_mm, 1e-3);
  EXPECT_NEAR(second->x_mm, 20, 1e-3);
  EXPECT_NEAR(second->baseline_mm - first->baseline_mm, 5.238742, 1e-3);
}

TEST(TextLayoutTest, LineThatDoesNotFitStartsANewPage) {
  const struct {
    float cursor;
    std::size_t pages;
    double baseline;
  } cases[] = {{273.0f, 2, 20 + 3.2984674}, {271.76f, 1, 271.76 + 3.2984674}};
  for (const auto& c : cases) {
    TempDir dir;
    PdfWriter writer = create_writer("Saut");
    const PdfFonts fonts = set_up_fonts(*writer.document, no_faces());
    writer.cursor = c.cursor;
    layout_paragraph(writer, fonts, {Text{"ligne"}}, 11, 0, false);
    EXPECT_EQ(writer.pages.size(), c.pages);
    save_writer(writer, dir.file("break.pdf"));
    PdfProbe probe(dir.file("break.pdf"));
    const auto word = probe.find("ligne");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->page, static_cast<int>(c.pages));
    EXPECT_NEAR(word->baseline_mm, c.baseline, 1e-3);
  }
}

TEST(TextLayoutTest, LinksAreUnderlinedAndStruckTextCrossedOut) {
  TempDir dir;
  PdfWriter writer = create_writer("Traits");
  const PdfFonts fonts = set_up_fonts(*writer.document, system_font_source());
  layout_paragraph(writer, fonts,
                   {Text{"a "}, export_run::Link{{Text{"lien", false, false, true}}, "https://x"}, Text{" b"}}, 11, 0,
                   false);
  save_writer(writer, dir.file("traits.pdf"));
  PdfProbe probe(dir.file("traits.pdf"));
  const std::vector<LineOp> lines = probe.lines_of_width(0.3);
  ASSERT_EQ(lines.size(), 2u);
  const double baseline = 297 - 20 - 3.2984674;
  const double x = 20 + 2 * 2.0178857;
  EXPECT_NEAR(to_mm(lines[0].x1), x, 1e-3);
  EXPECT_NEAR(to_mm(lines[0].x2), x + 4 * 2.0178857, 1e-3);
  EXPECT_NEAR(to_mm(lines[0].y1), baseline - 0.5, 1e-3);
  EXPECT_NEAR(to_mm(lines[1].y1), baseline + 1.1641649, 1e-3);
}

TEST(TextLayoutTest, HardBreakIsASpaceAndEmptyRunsDrawNothing) {
  TempDir dir;
  PdfWriter writer = create_writer("Rien");
  const PdfFonts fonts = set_up_fonts(*writer.document, no_faces());
  layout_paragraph(writer, fonts, {}, 11, 0, false);
  layout_paragraph(writer, fonts, {Text{""}, Text{""}}, 11, 0, false);
  EXPECT_FLOAT_EQ(writer.cursor, 20);
  layout_paragraph(writer, fonts, {Text{"a"}, export_run::HardBreak{}, Text{"b"}}, 11, 0, false);
  EXPECT_FLOAT_EQ(writer.cursor, 20 + line_height(11));
  save_writer(writer, dir.file("rien.pdf"));
  PdfProbe probe(dir.file("rien.pdf"));
  const auto a = probe.find("a");
  const auto b = probe.find("b");
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(b->x_mm - a->x_mm, 2 * 2.0178857, 1e-3);
  EXPECT_NEAR(b->baseline_mm, a->baseline_mm, 1e-6);
}

}  // namespace
}  // namespace pennaro::pdf::testing
