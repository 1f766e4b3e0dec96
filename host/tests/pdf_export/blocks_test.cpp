// Block rendering checked on written PDFs: headings, lists, quotes, code, rules, images, tables.
#include "pdf_export/block_render.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace pennaro::pdf::testing {
namespace {

using export_run::Text;
constexpr double kTol = 1e-3;

// Draws blocks from a given cursor with the standard fonts, then saves and reads the file back.
struct Drawing {
  TempDir dir;
  PdfWriter writer = create_writer("Blocs");
  PdfFonts fonts = set_up_fonts(*writer.document, system_font_source());

  void draw(const std::vector<ExportBlock>& blocks, float cursor = 20, float indent = 0) {
    writer.cursor = cursor;
    RenderContext context{writer, fonts, dir.path().string(), {}};
    for (const ExportBlock& block : blocks) render_block(context, block, indent);
  }
  PdfProbe probe() {
    save_writer(writer, dir.file("blocks.pdf"));
    return PdfProbe(dir.file("blocks.pdf"));
  }
};

ExportBlock paragraph(const std::string& text) { return export_block::Paragraph{{Text{text}}}; }

TEST(HeadingNumberTest, CountersPerLevel) {
  const struct {
    std::vector<unsigned> levels;
    std::vector<std::string> numbers;
  } cases[] = {
      {{2, 1, 3}, {"0.1", "1", "1.0.1"}},
      {{1, 2, 2, 1, 3, 2}, {"1", "1.1", "1.2", "2", "2.0.1", "2.1"}},
      {{6, 1, 6}, {"0.0.0.0.0.1", "1", "1.0.0.0.0.1"}},
  };
  for (const auto& c : cases) {
    std::array<std::uint32_t, 6> counters{};
    std::vector<std::string> numbers;
    for (unsigned level : c.levels) numbers.push_back(heading_number(counters, level));
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST(BlockRenderTest, HeadingsAreNumberedBoldAndGetOutlineEntries) {
  Drawing d;
  d.draw(build_export_tree("## Deux\n\n# Un\n\n### Trois *x*\n\n#\n\nfin"));
  PdfProbe probe = d.probe();
  const struct {
    std::string number;
    double size;
  } cases[] = {{"0.1", 18}, {"1", 22}, {"1.0.1", 15}};
  double cursor = 20;
  for (const auto& c : cases) {
    const auto word = probe.find(c.number);
    ASSERT_TRUE(word) << c.number;
    const float s = static_cast<float>(c.size);
    cursor += 0.5f * line_height(s);
    EXPECT_NEAR(word->baseline_mm, cursor + baseline_offset(s), kTol) << c.number;
    EXPECT_NEAR(word->x_mm, 20, kTol);
    EXPECT_DOUBLE_EQ(word->size, c.size);
    cursor += line_height(s) + 0.3f * line_height(s);
  }
  const auto text = probe.find("Deux");
  ASSERT_TRUE(text);
  EXPECT_NEAR(text->x_mm, 20 + 5 * char_width(18), kTol);  // "0.1  "
  const std::vector<std::pair<int, std::string>> outline = {{1, "0.1 Deux"}, {1, "1 Un"}, {1, "1.0.1 Trois x"}};
  EXPECT_EQ(probe.outlines(), outline);  // the empty heading is numbered (2) but gets no entry
  EXPECT_TRUE(probe.find("2"));
  EXPECT_NE(probe.pdffonts().find("LiberationSans-BoldItalic"), std::string::npos);
}

TEST(BlockRenderTest, AHeadingPushedToTheNextPageIsOpenedThere) {
  Drawing d;
  d.draw({export_block::Heading{1, {Text{"Loin"}}}}, 268);
  EXPECT_EQ(d.writer.pages.size(), 2u);
  PdfProbe probe = d.probe();
  EXPECT_EQ(probe.outlines(), (std::vector<std::pair<int, std::string>>{{2, "1 Loin"}}));
  const auto word = probe.find("Loin");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->page, 2);
  EXPECT_NEAR(word->baseline_mm, 20 + baseline_offset(22), kTol);
}

TEST(BlockRenderTest, ListMarkersAndTheirText) {
  Drawing d;
  d.draw(build_export_tree("Avant\n\n- un\n- deux\n  - dedans\n\n7. sept\n8. huit\n9. neuf\n\n- [x] fait\n- [ ] "
                           "afaire"));
  PdfProbe probe = d.probe();
  const double paragraph_bottom = 20 + 5.238742 + 2.095497;
  const auto first_marker = probe.find("\u2022", 0);
  const auto second_marker = probe.find("\u2022", 1);
  const auto inner_marker = probe.find("\u2022", 2);
  const auto un = probe.find("un");
  ASSERT_TRUE(first_marker && second_marker && inner_marker && un);
  EXPECT_NEAR(first_marker->baseline_mm, paragraph_bottom + 3.8805497, kTol);
  EXPECT_NEAR(first_marker->x_mm, 20, kTol);
  EXPECT_NEAR(un->x_mm, 26, kTol);
  EXPECT_NEAR(un->baseline_mm, paragraph_bottom + 3.2984674, kTol);
  EXPECT_NEAR(second_marker->baseline_mm - first_marker->baseline_mm, 7.334239, kTol);
  EXPECT_NEAR(inner_marker->x_mm, 26, kTol);
  const auto inner = probe.find("dedans");
  ASSERT_TRUE(inner);
  EXPECT_NEAR(inner->x_mm, 32, kTol);
  for (const std::string marker : {"7.", "8.", "9."}) {
    const auto word = probe.find(marker);
    ASSERT_TRUE(word) << marker;
    EXPECT_NEAR(word->x_mm, 20, kTol);
  }
  // Task items show the list's marker, no box.
  EXPECT_NE(probe.page_text(1).find("\u2022 fait \u2022 afaire"), std::string::npos) << probe.page_text(1);
}

TEST(BlockRenderTest, AnItemWithoutChildrenLeavesTheCursorOnItsLine) {
  Drawing d;
  d.draw({export_block::BulletList{{ExportListItem{{}, std::nullopt}}}}, 100);
  EXPECT_FLOAT_EQ(d.writer.cursor, 100);
}

TEST(BlockRenderTest, QuoteBarBesideItsText) {
  Drawing d;
  d.draw({export_block::Blockquote{{paragraph("cite")}}}, 40);
  PdfProbe probe = d.probe();
  const auto word = probe.find("cite");
  ASSERT_TRUE(word);
  EXPECT_NEAR(word->x_mm, 25, kTol);
  const std::vector<LineOp> bars = probe.lines_of_width(1.2);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NEAR(to_mm(bars[0].x1), 20, kTol);
  EXPECT_NEAR(from_top_mm(bars[0].y1), 40, kTol);
  EXPECT_NEAR(from_top_mm(bars[0].y2), 40 + 5.238742 + 2.095497, kTol);
}

TEST(BlockRenderTest, QuoteBarAcrossAPageBreak) {
  Drawing d;
  std::vector<ExportBlock> children;
  for (int i = 0; i < 8; ++i) children.push_back(paragraph("ligne" + std::to_string(i)));
  d.draw({export_block::Blockquote{children}}, 250);
  // Three lines fit below 250; the other five start at 20 on the next page.
  const float end = d.writer.cursor;
  EXPECT_NEAR(end, 20 + 5 * (5.238742 + 2.095497), kTol);
  PdfProbe probe = d.probe();
  EXPECT_EQ(probe.find("ligne3")->page, 2);
  const std::vector<LineOp> bars = probe.lines_of_width(1.2);
  ASSERT_EQ(bars.size(), 2u);
  // On the last page from the top of the text area down to the quote's end…
  EXPECT_EQ(bars[1].page, 2);
  EXPECT_NEAR(from_top_mm(bars[1].y1), 20, kTol);
  EXPECT_NEAR(from_top_mm(bars[1].y2), end, kTol);
  // …and on the first page beside its part, from its start to where the page was left.
  EXPECT_EQ(bars[0].page, 1);
  EXPECT_NEAR(from_top_mm(bars[0].y1), 250, kTol);
  EXPECT_NEAR(from_top_mm(bars[0].y2), 250 + 3 * (5.238742 + 2.095497), kTol);
}

TEST(BlockRenderTest, QuoteFillingAWholePageInBetween) {
  Drawing d;
  std::vector<ExportBlock> children;
  for (int i = 0; i < 40; ++i) children.push_back(paragraph("ligne" + std::to_string(i)));
  d.draw({export_block::Blockquote{children}}, 273);
  ASSERT_EQ(d.writer.pages.size(), 3u);
  PdfProbe probe = d.probe();
  const std::vector<LineOp> bars = probe.lines_of_width(1.2);
  // The first paragraph does not fit at 273: page 1 gets no bar, page 2 one from top to bottom, page 3 the end.
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].page, 2);
  EXPECT_NEAR(from_top_mm(bars[0].y1), 20, kTol);
  EXPECT_NEAR(from_top_mm(bars[0].y2), 20 + 35 * (5.238742 + 2.095497), kTol);
  EXPECT_EQ(bars[1].page, 3);
}

TEST(BlockRenderTest, CodeBlocksLineByLineInMono) {
  Drawing d;
  d.draw({export_block::CodeBlock{std::nullopt, "a\n\nb"}, export_block::CodeBlock{"js", "x\r\ny\r\n"}}, 50);
  EXPECT_NEAR(d.writer.cursor, 50 + (2 + 3 * 4.7624927 + 2) + (2 + 2 * 4.7624927 + 2), kTol);
  PdfProbe probe = d.probe();
  const auto a = probe.find("a");
  const auto b = probe.find("b");
  const auto y = probe.find("y");
  ASSERT_TRUE(a && b && y);
  EXPECT_NEAR(a->x_mm, 24, kTol);
  EXPECT_NEAR(a->baseline_mm, 52 + 3.5277724, kTol);
  EXPECT_NEAR(b->baseline_mm - a->baseline_mm, 2 * 4.7624927, kTol);
  EXPECT_NEAR(y->baseline_mm - b->baseline_mm, 4.7624927 + 2 + 2 + 4.7624927, kTol);
  EXPECT_EQ(probe.page_text(1).find('\r'), std::string::npos);
}

TEST(BlockRenderTest, RulesSpanTheTextWidth) {
  const struct {
    float cursor;
    std::size_t pages;
    float at, after;
  } cases[] = {{20, 1, 23, 26}, {273, 2, 20, 23}, {271.9f, 1, 274.9f, 277.9f}};
  for (const auto& c : cases) {
    Drawing d;
    d.draw({export_block::Rule{}}, c.cursor, 12);
    EXPECT_EQ(d.writer.pages.size(), c.pages);
    EXPECT_FLOAT_EQ(d.writer.cursor, c.after);
    PdfProbe probe = d.probe();
    const std::vector<LineOp> rules = probe.lines_of_width(0.5);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].page, static_cast<int>(c.pages));
    EXPECT_NEAR(rules[0].x1, 56.69292, kTol);
    EXPECT_NEAR(rules[0].x2, 538.58276, kTol);
    EXPECT_NEAR(from_top_mm(rules[0].y1), c.at, kTol);
  }
}

TEST(BlockRenderTest, MissingImagesWriteTheirLine) {
  const struct {
    std::string markdown;
    std::string text;
    float advance;
  } cases[] = {
      {"![](x.png)", "[Image manquante : (x.png)]", 5.238742f + 2.619371f},
      {"![Logo](x.png)", "[Image manquante : Logo (x.png)] Logo", 5.238742f + line_height(9.35f) + 2.619371f},
      {"![Logo]()", "[Image manquante : Logo] Logo", 5.238742f + line_height(9.35f) + 2.619371f},
  };
  for (const auto& c : cases) {
    Drawing d;
    d.draw(build_export_tree(c.markdown));
    EXPECT_NEAR(d.writer.cursor, 20 + c.advance, kTol) << c.markdown;
    PdfProbe probe = d.probe();
    EXPECT_EQ(probe.page_text(1), c.text) << c.markdown;
  }
  // The empty alt text leaves two spaces after the colon.
  Drawing d;
  d.draw(build_export_tree("![](x.png)"));
  PdfProbe probe = d.probe();
  const auto tail = probe.find("(x.png)]");
  ASSERT_TRUE(tail);
  EXPECT_NEAR(tail->x_mm, 20 + 20 * 2.0178857, kTol);  // "[Image manquante :  " is 20 characters
}

TEST(BlockRenderTest, PlacedImageWithCaption) {
  Drawing d;
  d.dir.write("logo.png", png_image(1600, 400));  // wider than the text block at 96 dpi
  d.draw(build_export_tree("![Logo](logo.png)"));
  EXPECT_NEAR(d.writer.cursor, 20 + 44.5 + line_height(9.35f) + 2.619371, kTol);
  PdfProbe probe = d.probe();
  ASSERT_EQ(probe.images().size(), 1u);
  const auto caption = probe.find("Logo");
  ASSERT_TRUE(caption);
  EXPECT_DOUBLE_EQ(caption->size, 9.35);
  EXPECT_NEAR(caption->baseline_mm, 64.5 + baseline_offset(9.35f), kTol);
}

std::vector<double> sorted_unique(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<double> unique;
  for (double v : values) {
    if (unique.empty() || v - unique.back() > 1e-3) unique.push_back(v);
  }
  return unique;
}

TEST(BlockRenderTest, TableColumnsWrapAndRowHeights) {
  Drawing d;
  const std::string long_cell = "vingt-six caracteres ici et encore";  // "et" would make 27 characters
  d.draw(build_export_tree("| A | B | C |\n|---|---|---|\n| un | deux | trois |\n| " + long_cell + " | x | |"));
  const float cw = 170.0f / 3;
  EXPECT_FLOAT_EQ(cw, 56.666668f);
  const double header = 8.238742, one = 8.238742, two = 13.477484;
  EXPECT_NEAR(d.writer.cursor, 22 + header + one + two + 3, kTol);
  PdfProbe probe = d.probe();
  const std::vector<LineOp> borders = probe.lines_of_width(0.4);
  EXPECT_EQ(borders.size(), 3u * 6u);
  std::vector<double> xs;
  std::vector<double> ys;
  for (const LineOp& line : borders) {
    xs.push_back(to_mm(line.x1));
    ys.push_back(from_top_mm(line.y1));
    ys.push_back(from_top_mm(line.y2));
  }
  const std::vector<double> columns = sorted_unique(xs);
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_NEAR(columns[1], 20 + 56.666668, kTol);
  EXPECT_NEAR(columns[3], 190, kTol);
  const std::vector<double> rows = sorted_unique(ys);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NEAR(rows[0], 22, kTol);
  EXPECT_NEAR(rows[1] - rows[0], header, kTol);
  EXPECT_NEAR(rows[2] - rows[1], one, kTol);
  EXPECT_NEAR(rows[3] - rows[2], two, kTol);
  const auto b = probe.find("B");
  const auto deux = probe.find("deux");
  const auto encore = probe.find("encore");
  ASSERT_TRUE(b && deux && encore);
  EXPECT_NEAR(b->x_mm, 20 + 56.666668 + 1.5, kTol);
  EXPECT_NEAR(b->baseline_mm, 22 + 1.5 + 3.2984674, kTol);
  EXPECT_NEAR(deux->baseline_mm, 22 + header + 1.5 + 3.2984674, kTol);
  EXPECT_NEAR(encore->x_mm, 21.5 + 3 * 2.0178857, kTol);  // second line: "et encore"
  EXPECT_NEAR(encore->baseline_mm, 22 + header + one + 1.5 + 3.2984674 + 5.238742, kTol);
  EXPECT_NE(probe.pdffonts().find("LiberationSans-Bold"), std::string::npos);
}

TEST(BlockRenderTest, TableWidthsFromTheWidestRow) {
  // Header of two cells, a row of three: three columns, the header's third cell bordered.
  Drawing d;
  d.draw({export_block::Table{{{Text{"a"}}, {Text{"b"}}}, {{{Text{"1"}}, {Text{"2"}}, {Text{"3"}}}}}});
  PdfProbe probe = d.probe();
  EXPECT_EQ(probe.lines_of_width(0.4).size(), 2u * 6u);
  // Thirty columns: cells wrap at 4 characters.
  Drawing wide;
  ExportRow header;
  for (int i = 0; i < 30; ++i) header.push_back({Text{i == 0 ? "ab cd ef" : "x"}});
  wide.draw({export_block::Table{header, {}}});
  EXPECT_NEAR(wide.writer.cursor, 22 + 3 * 5.238742 + 3 + 3, kTol);
  // No columns: nothing at all.
  Drawing none;
  none.draw({export_block::Table{{}, {{}, {}}}}, 40);
  EXPECT_FLOAT_EQ(none.writer.cursor, 40);
}

TEST(BlockRenderTest, ARowThatDoesNotFitMovesWhole) {
  Drawing d;
  d.draw({export_block::Table{{{Text{"t"}}}, {{{Text{"r"}}}}}}, 258);
  // Header 260..268.24 fits; the row would end at 276.48 and fits too; a second table row would not.
  EXPECT_EQ(d.writer.pages.size(), 1u);
  Drawing e;
  e.draw({export_block::Table{{{Text{"t"}}}, {{{Text{"r"}}}, {{Text{"s"}}}}}}, 258);
  EXPECT_EQ(e.writer.pages.size(), 2u);
  EXPECT_NEAR(e.writer.cursor, 20 + 8.238742 + 3, kTol);
}

}  // namespace
}  // namespace pennaro::pdf::testing
