// Block rendering checked on written PDFs: headings, lists, quotes, code, rules, images, tables.
#include "pdf_export/block_render.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>

namespace pennaro::pdf::testing {
namespace {

using export_run::Text;
// Tolerance for the EXPECT_NEAR checks, mostly in millimetres: a thousandth absorbs float rounding
// between the layout and the positions read back from the file.
constexpr double kTol = 1e-3;

// Draws blocks from a given cursor with the standard fonts, then saves and reads the file back.
struct Drawing {
  // Owns the temporary folder: the rendered file is saved here, and its path is the base folder
  // given to the render context, so image paths in the blocks resolve against it.
  TempDir dir;
  PdfWriter writer = create_writer("Blocs");
  // Declared after `writer` on purpose: members initialise in declaration order, and the fonts are
  // set up on the writer's document, which must already exist.
  PdfFonts fonts = set_up_fonts(*writer.document, system_font_source());

  // The default cursor of 20 mm is the top of the text area, which is where later tests expect
  // text on a fresh page. A new context is built on each call, while the writer and fonts are
  // kept, so several calls keep drawing on the same pages.
  void draw(const std::vector<ExportBlock>& blocks, float cursor = 20, float indent = 0) {
    writer.cursor = cursor;
    RenderContext context{writer, fonts, dir.path().string(), {}};
    for (const ExportBlock& block : blocks) render_block(context, block, indent);
  }
  // Saves the writer as it stands, then reads the file back. Call it only after all drawing is
  // done, since later draws would not be in the saved file.
  PdfProbe probe() {
    save_writer(writer, dir.file("blocks.pdf"));
    return PdfProbe(dir.file("blocks.pdf"));
  }
};

// A paragraph with a single plain text run, used where the test needs one line of body text.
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
  // Worked example for the first case: level 2 comes first, so the unset level-1 counter prints as
  // 0, giving "0.1". Level 1 then gives "1" and clears the deeper counters, so level 3 yields
  // "1.0.1".
  for (const auto& c : cases) {
    // One counter per heading level, zeroed for each case and shared by every call within it, as a
    // document's headings would share them.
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
  // Follows the expected layout by hand. Each heading gets half a line of space above it, its own
  // line, then three tenths of a line below it, and the sizes (22, 18 and 15 for levels 1 to 3)
  // set those lines.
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
  // The title text starts after the number and two spaces, measured in the bold face at the
  // heading's size.
  EXPECT_NEAR(text->x_mm, 20 + measured(FontStyle::bold, "0.1  ", 18), kTol);
  const std::vector<std::pair<int, std::string>> outline = {{1, "0.1 Deux"}, {1, "1 Un"}, {1, "1.0.1 Trois x"}};
  EXPECT_EQ(probe.outlines(), outline);  // the empty heading is numbered (2) but gets no entry
  // The empty "#" heading is still drawn with its number "2", even though it gets no outline
  // entry.
  EXPECT_TRUE(probe.find("2"));
  // The italic "x" inside a bold heading is drawn in the bold italic face.
  EXPECT_NE(probe.pdffonts().find("LiberationSans-BoldItalic"), std::string::npos);
}

TEST(BlockRenderTest, AHeadingPushedToTheNextPageIsOpenedThere) {
  Drawing d;
  // At 268 mm a 22 pt heading does not fit, so it moves to a new page.
  d.draw({export_block::Heading{1, {Text{"Loin"}}}}, 268);
  EXPECT_EQ(d.writer.pages.size(), 2u);
  PdfProbe probe = d.probe();
  EXPECT_EQ(probe.outlines(), (std::vector<std::pair<int, std::string>>{{2, "1 Loin"}}));
  const auto word = probe.find("Loin");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->page, 2);
  // On the new page the half line of space above the heading is dropped: its baseline sits at the
  // top of the text area plus the font's baseline offset.
  EXPECT_NEAR(word->baseline_mm, 20 + baseline_offset(22), kTol);
}

TEST(BlockRenderTest, ListMarkersAndTheirText) {
  Drawing d;
  d.draw(build_export_tree("Avant\n\n- un\n- deux\n  - dedans\n\n7. sept\n8. huit\n9. neuf\n\n- [x] fait\n- [ ] "
                           "afaire"));
  PdfProbe probe = d.probe();
  // The end of the "Avant" paragraph: its line plus the space after it. These two values also end
  // a paragraph in the quote tests below.
  const double paragraph_bottom = 20 + 5.238742 + 2.095497;
  // The second argument picks the nth occurrence (from 0), so all three bullets can be told apart.
  const auto first_marker = probe.find("\u2022", 0);
  const auto second_marker = probe.find("\u2022", 1);
  const auto inner_marker = probe.find("\u2022", 2);
  const auto un = probe.find("un");
  ASSERT_TRUE(first_marker && second_marker && inner_marker && un);
  EXPECT_NEAR(first_marker->baseline_mm, paragraph_bottom + 3.8805497, kTol);
  EXPECT_NEAR(first_marker->x_mm, 20, kTol);
  // Item text is indented 6 mm from its marker, and each level of nesting adds another 6 mm (the
  // inner bullet is at 26, its text at 32).
  EXPECT_NEAR(un->x_mm, 26, kTol);
  EXPECT_NEAR(un->baseline_mm, paragraph_bottom + 3.2984674, kTol);
  // Item pitch is 5.238742 + 2.095497 = 7.334239, the same step as one paragraph line and its
  // space.
  EXPECT_NEAR(second_marker->baseline_mm - first_marker->baseline_mm, 7.334239, kTol);
  EXPECT_NEAR(inner_marker->x_mm, 26, kTol);
  const auto inner = probe.find("dedans");
  ASSERT_TRUE(inner);
  EXPECT_NEAR(inner->x_mm, 32, kTol);
  // The ordered list keeps its starting number of 7, and its markers stand at the left margin like
  // the bullets do.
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
  // An item with no child blocks and no task state (nullopt).
  d.draw({export_block::BulletList{{ExportListItem{{}, std::nullopt}}}}, 100);
  EXPECT_FLOAT_EQ(d.writer.cursor, 100);
}

TEST(BlockRenderTest, QuoteBarBesideItsText) {
  Drawing d;
  d.draw({export_block::Blockquote{{paragraph("cite")}}}, 40);
  PdfProbe probe = d.probe();
  const auto word = probe.find("cite");
  ASSERT_TRUE(word);
  // Quoted text is indented 5 mm; the 1.2-wide bar stands at the quote's left edge, from where the
  // quote starts to where its paragraph ends.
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
  // Five paragraphs continue on page 2 from its top: 20 + 5 × 7.334239 ≈ 56.671 mm.
  EXPECT_NEAR(end, 20 + 5 * (5.238742 + 2.095497), kTol);
  PdfProbe probe = d.probe();
  // The fourth paragraph (index 3) is the first one that no longer fits at the foot of page 1.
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
  // Page 1 holds three paragraphs: 250 + 3 × 7.334239 ≈ 272.003 mm, which is where that page's bar
  // ends.
  EXPECT_NEAR(from_top_mm(bars[0].y2), 250 + 3 * (5.238742 + 2.095497), kTol);
}

TEST(BlockRenderTest, QuoteFillingAWholePageInBetween) {
  Drawing d;
  std::vector<ExportBlock> children;
  for (int i = 0; i < 40; ++i) children.push_back(paragraph("ligne" + std::to_string(i)));
  // At 273 mm not even one paragraph fits, so page 1 keeps no part of the quote.
  d.draw({export_block::Blockquote{children}}, 273);
  ASSERT_EQ(d.writer.pages.size(), 3u);
  PdfProbe probe = d.probe();
  const std::vector<LineOp> bars = probe.lines_of_width(1.2);
  // The first paragraph does not fit at 273: page 1 gets no bar, page 2 one from top to bottom, page 3 the end.
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].page, 2);
  EXPECT_NEAR(from_top_mm(bars[0].y1), 20, kTol);
  // A full page holds 35 paragraph lines: 20 + 35 × 7.334239 ≈ 276.70 mm, while a 36th would end
  // past 283 mm. That leaves 5 of the 40 for page 3.
  EXPECT_NEAR(from_top_mm(bars[0].y2), 20 + 35 * (5.238742 + 2.095497), kTol);
  EXPECT_EQ(bars[1].page, 3);
}

TEST(BlockRenderTest, CodeBlocksLineByLineInMono) {
  Drawing d;
  // The first block keeps its empty middle line. The second has CRLF endings and a trailing
  // newline, which give two lines, not three.
  d.draw({export_block::CodeBlock{std::nullopt, "a\n\nb"}, export_block::CodeBlock{"js", "x\r\ny\r\n"}}, 50);
  // Each block has 2 mm of padding above and below its lines (4.7624927 mm each), and nothing is
  // added between the two blocks.
  EXPECT_NEAR(d.writer.cursor, 50 + (2 + 3 * 4.7624927 + 2) + (2 + 2 * 4.7624927 + 2), kTol);
  PdfProbe probe = d.probe();
  const auto a = probe.find("a");
  const auto b = probe.find("b");
  const auto y = probe.find("y");
  ASSERT_TRUE(a && b && y);
  EXPECT_NEAR(a->x_mm, 24, kTol);
  // Code is inset 4 mm, and its first baseline sits 2 mm of padding below the block's top plus the
  // code font's baseline offset.
  EXPECT_NEAR(a->baseline_mm, 52 + 3.5277724, kTol);
  EXPECT_NEAR(b->baseline_mm - a->baseline_mm, 2 * 4.7624927, kTol);
  // Traced: y's block starts 2 + 3L + 2 below a's, and y is its second line. So y − b = (4 + 3L +
  // L) − 2L = 4 + 2L, with L = 4.7624927.
  EXPECT_NEAR(y->baseline_mm - b->baseline_mm, 4.7624927 + 2 + 2 + 4.7624927, kTol);
  // Carriage returns are stripped before drawing, so none reach the page text.
  EXPECT_EQ(probe.page_text(1).find('\r'), std::string::npos);
}

// A tab moves to the next multiple of four columns; box drawing comes from the code face.
TEST(BlockRenderTest, CodeTabsStopEveryFourColumns) {
  Drawing d;
  d.draw({export_block::CodeBlock{std::nullopt, "\tx\nab\tc\nabcd\te\n┌─┐"}});
  // One column is the advance of "a" in the code face at 10 pt; the tab stops are measured in
  // these columns.
  const double column = measured(FontStyle::mono, "a", 10);
  PdfProbe probe = d.probe();
  // A code line is one text operator: its words are found by their boxes.
  const auto left_of = [&](const std::string& text) {
    for (const Word& w : probe.words()) {
      if (w.text == text) return to_mm(w.x_min);
    }
    // Returns −1 for a missing word, which makes the nearness checks below fail rather than crash.
    return -1.0;
  };
  EXPECT_NEAR(left_of("x"), 24 + 4 * column, 0.01);
  EXPECT_NEAR(left_of("c"), 24 + 4 * column, 0.01);
  // "abcd" already ends on a tab stop, yet the tab still moves on to the next one, at column 8.
  EXPECT_NEAR(left_of("e"), 24 + 8 * column, 0.01);
  EXPECT_NE(probe.page_text(1).find("┌─┐"), std::string::npos);
  // No Courier in the font list shows that the box-drawing characters were drawn with the embedded
  // code face, not with the standard fallback.
  EXPECT_EQ(probe.pdffonts().find("Courier"), std::string::npos) << probe.pdffonts();
}

// A heading keeps the first line that follows it on its page, or both go to the next one.
TEST(BlockRenderTest, AHeadingIsNeverStrandedAtTheFootOfAPage) {
  const struct {
    std::string name;
    std::string markdown;
    float cursor;
    int heading_page;
  } cases[] = {
      {"paragraph line does not fit under it", "## Titre\n\nTexte qui suit", 262, 2},
      {"paragraph line fits under it", "## Titre\n\nTexte qui suit", 250, 1},
      {"nothing follows", "## Titre", 258, 1},
      {"code follows", "## Titre\n\n```\ncode\n```", 262, 2},
      {"inside a list item", "- ## Titre\n\n  Texte qui suit", 262, 2},
  };
  for (const auto& c : cases) {
    Drawing d;
    d.draw(build_export_tree(c.markdown), c.cursor);
    PdfProbe probe = d.probe();
    const auto heading = probe.find("Titre");
    ASSERT_TRUE(heading) << c.name;
    EXPECT_EQ(heading->page, c.heading_page) << c.name;
    // A heading moved to a new page sits at the top without its space above, as in the single
    // heading test.
    if (c.heading_page == 2) {
      EXPECT_NEAR(heading->baseline_mm, 20 + baseline_offset(18), kTol) << c.name;
    }
    for (const Word& w : probe.words()) {
      if (w.text == "Texte" || w.text == "code") {
        EXPECT_EQ(w.page, heading->page) << c.name;
      }
    }
    ASSERT_EQ(probe.outlines().size(), 1u) << c.name;
    // The outline entry points to the page where the heading was finally drawn.
    EXPECT_EQ(probe.outlines()[0].first, c.heading_page) << c.name;
  }
}

// Nothing runs off a page: a cell of 300 lines goes on over the next pages with its borders,
// and a word, a URL, a cell word or a code line wider than its box is broken at the box's edge.
TEST(BlockRenderTest, TallRowsSplitAndWideTokensBreakAtTheEdge) {
  std::string cell;
  // 1200 distinct words, "m10000" through "m11199", all in one table cell.
  for (int k = 0; k < 1200; ++k) cell += "m" + std::to_string(10000 + k) + " ";
  const std::string url = "https://example.org/" + std::string(400, 'u') + "/fin";
  const std::string code_line = "let x = \"" + std::string(300, 'c') + "\";";
  TempDir dir;
  // Goes through the whole export, not the `Drawing` helper, so the page numbers and page breaks
  // are real.
  export_markdown(dir.file("wide.pdf"), "Avant le tableau.\n\n| Col | B | C |\n|---|---|---|\n| " + cell + " | " +
                                            std::string(100, 'w') + " | z |\n\nLien " + url + " fin.\n\n```\n" +
                                            code_line + "\n```\n");
  PdfProbe probe(dir.file("wide.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  ASSERT_GE(probe.page_count(), 3);
  std::set<std::string> seen;
  for (const Word& w : probe.words()) {
    // Word boxes are in points, at 2.834646 points per millimetre. No word may end past the 190 mm
    // right edge, with half a point of slack.
    EXPECT_LE(w.x_max, 190 * 2.834646 + 0.5) << w.text;
    if (w.y_max / 2.834646 < 284) {  // the page numbers stand at 287
      EXPECT_LE(w.y_max / 2.834646, 277.0 + 0.5) << w.text << " page " << w.page;
    }
    seen.insert(w.text);
  }
  // Every word of the tall cell must appear exactly as written: none may be lost or split where
  // the row crosses a page break.
  for (int k = 0; k < 1200; ++k) EXPECT_TRUE(seen.contains("m" + std::to_string(10000 + k))) << k;
  // Each page the row runs over has its borders down to where its part ends.
  std::set<int> bordered;
  for (const LineOp& line : probe.lines_of_width(0.4)) bordered.insert(line.page);
  EXPECT_GE(bordered.size(), 3u);
  for (const LineOp& line : probe.lines_of_width(0.4)) {
    // PDF y counts up from the bottom of the page: (297 − 277) × 2.834646 ≈ 56.69 pt is the foot
    // of the text area, and no border may go below it.
    EXPECT_GE(line.y1, (297 - 277) * 2.834646 - 0.01);
    EXPECT_GE(line.y2, (297 - 277) * 2.834646 - 0.01);
  }
  // The broken tokens read back whole, line after line; a code line's continuations are marked.
  std::string text = run_command("pdftotext '" + dir.file("wide.pdf") + "' -").output;
  // Line breaks are removed so that tokens broken across lines read back joined.
  std::erase(text, '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), 'w'), 100);  // the cell word, in pieces beside the first column
  EXPECT_NE(text.find(url), std::string::npos);
  EXPECT_NE(text.find("\u21AA"), std::string::npos);
  // Spaces are removed too, and the three UTF-8 bytes of each ↪ continuation mark are then
  // skipped. What remains should contain the code line with its spaces taken out.
  std::erase(text, ' ');
  std::string marks_removed;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, 3, "\u21AA") == 0) {
      at += 3;
    } else {
      marks_removed += text[at++];
    }
  }
  std::string compact = code_line;
  std::erase(compact, ' ');
  EXPECT_NE(marks_removed.find(compact), std::string::npos);
}

// Builds `depth` levels of quotes or bullet lists around one paragraph, and takes them apart
// level by level (a tree that deep must not be destroyed by recursion either).
class DeepTree {
 public:
  // Built from the inside out: each pass wraps the previous block as the only child of a new
  // quote, or of the single item of a new bullet list.
  DeepTree(std::size_t depth, bool lists) {
    ExportBlock block = export_block::Paragraph{{export_run::Text{"profond"}}};
    for (std::size_t k = 0; k < depth; ++k) {
      std::vector<ExportBlock> children;
      children.push_back(std::move(block));
      if (lists) {
        std::vector<ExportListItem> items(1);
        items[0].children = std::move(children);
        block = export_block::BulletList{std::move(items)};
      } else {
        block = export_block::Blockquote{std::move(children)};
      }
    }
    blocks.push_back(std::move(block));
  }
  // Takes the tree apart iteratively. Each node's children move into the `blocks` vector before
  // the node dies, so every destroyed block holds only emptied children. Plain recursive
  // destruction at 100,000 levels could exhaust the stack.
  ~DeepTree() {
    while (!blocks.empty()) {
      ExportBlock block = std::move(blocks.back());
      blocks.pop_back();
      if (auto* quote = std::get_if<export_block::Blockquote>(&block)) {
        for (ExportBlock& child : quote->children) blocks.push_back(std::move(child));
        // Destroys the moved-from shells now, while the moved children wait on the vector for
        // their own turn.
        quote->children.clear();
      } else if (auto* list = std::get_if<export_block::BulletList>(&block)) {
        for (ExportListItem& item : list->items) {
          for (ExportBlock& child : item.children) blocks.push_back(std::move(child));
          item.children.clear();
        }
      }
    }
  }
  // Holds the single root until destruction, then serves as the work stack.
  std::vector<ExportBlock> blocks;
};

// Nesting is drawn deeper level by level up to a sane depth and indent, and at that depth
// beyond: 100,000 levels draw without exhausting the stack.
TEST(BlockRenderTest, DeepNestingIsDrawnAtTheDeepestSaneLevel) {
  const struct {
    std::string name;
    std::size_t depth;
    bool lists;
    double x;
    std::size_t bars;
  } cases[] = {
      {"three quotes", 3, false, 35, 3},
      {"100,000 quotes", 100000, false, 140, 64},
      {"three lists", 3, true, 38, 0},
      {"100,000 lists", 100000, true, 140, 0},
  };
  for (const auto& c : cases) {
    Drawing d;
    {
      const DeepTree tree(c.depth, c.lists);
      RenderContext context{d.writer, d.fonts, d.dir.path().string(), {}};
      // Renders the whole vector at once with a context built as `Drawing::draw` builds one.
      render_blocks(context, tree.blocks, 0);
    }
    PdfProbe probe = d.probe();
    ASSERT_TRUE(probe.qpdf_check_ok()) << c.name;
    const auto word = probe.find("profond");
    ASSERT_TRUE(word) << c.name;
    EXPECT_NEAR(word->x_mm, c.x, kTol) << c.name;
    EXPECT_EQ(probe.lines_of_width(1.2).size(), c.bars) << c.name;
  }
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
    // The indent of 12 is ignored: the rule spans 20 mm to 190 mm (56.69 to 538.58 pt) whatever
    // the indent is.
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
  // The gap after the colon is two spaces, so the tail starts where "[Image manquante :  " ends in
  // the regular face at 11 pt.
  EXPECT_NEAR(tail->x_mm, 20 + measured(FontStyle::regular, "[Image manquante :  ", 11), kTol);
}

TEST(BlockRenderTest, PlacedImageWithCaption) {
  Drawing d;
  d.dir.write("logo.png", png_image(1600, 400));  // wider than the text block at 96 dpi
  d.draw(build_export_tree("![Logo](logo.png)"));
  // The image occupies 44.5 mm from the cursor, then the 9.35 pt caption line, then the same space
  // as after a missing image.
  EXPECT_NEAR(d.writer.cursor, 20 + 44.5 + line_height(9.35f) + 2.619371, kTol);
  PdfProbe probe = d.probe();
  ASSERT_EQ(probe.images().size(), 1u);
  const auto caption = probe.find("Logo");
  ASSERT_TRUE(caption);
  EXPECT_DOUBLE_EQ(caption->size, 9.35);
  // The caption's top is where the image ends: 20 + 44.5 = 64.5 mm.
  EXPECT_NEAR(caption->baseline_mm, 64.5 + baseline_offset(9.35f), kTol);
}

// Sorts a copy, then keeps a value only if it is more than 1e-3 above the last one kept. For
// example, {22, 30.2, 22.0005} becomes {22, 30.2}.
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
  const std::string long_cell = "un texte assez long pour deux lignes ici";
  const std::vector<LayoutLine> wrapped =
      wrap_cell(d.fonts, {export_run::Text{long_cell}}, 170.0f / 3 - 3, false);
  ASSERT_EQ(wrapped.size(), 2u);
  // The first run of the wrapped second line, so the check does not depend on where the wrap
  // falls.
  const std::string second_line = wrapped[1].front().text;
  d.draw(build_export_tree("| A | B | C |\n|---|---|---|\n| un | deux | trois |\n| " + long_cell + " | x | |"));
  const float cw = 170.0f / 3;
  EXPECT_FLOAT_EQ(cw, 56.666668f);
  // A row is its lines plus 3 mm of padding: 5.238742 + 3 = 8.238742 for one line, and 2 ×
  // 5.238742 + 3 = 13.477484 for two.
  const double header = 8.238742, one = 8.238742, two = 13.477484;
  // The table starts 2 mm below the cursor and leaves 3 mm after its last row.
  EXPECT_NEAR(d.writer.cursor, 22 + header + one + two + 3, kTol);
  PdfProbe probe = d.probe();
  const std::vector<LineOp> borders = probe.lines_of_width(0.4);
  // Each of the three rows draws six border lines: its top, its bottom and the four column edges.
  EXPECT_EQ(borders.size(), 3u * 6u);
  std::vector<double> xs;
  std::vector<double> ys;
  for (const LineOp& line : borders) {
    xs.push_back(to_mm(line.x1));
    ys.push_back(from_top_mm(line.y1));
    ys.push_back(from_top_mm(line.y2));
  }
  const std::vector<double> columns = sorted_unique(xs);
  // Four column edges: 20, about 76.67, about 133.33 and 190 mm.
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
  const auto encore = probe.find(second_line);
  ASSERT_TRUE(b && deux && encore);
  EXPECT_NEAR(b->x_mm, 20 + 56.666668 + 1.5, kTol);
  EXPECT_NEAR(b->baseline_mm, 22 + 1.5 + 3.2984674, kTol);
  EXPECT_NEAR(deux->baseline_mm, 22 + header + 1.5 + 3.2984674, kTol);
  // The long cell's second line starts at the first column's padding, 20 + 1.5 mm.
  EXPECT_NEAR(encore->x_mm, 21.5, kTol);
  EXPECT_NEAR(encore->baseline_mm, 22 + header + one + 1.5 + 3.2984674 + 5.238742, kTol);
  EXPECT_NE(probe.pdffonts().find("LiberationSans-Bold"), std::string::npos);
}

TEST(BlockRenderTest, TableWidthsFromTheWidestRow) {
  // Header of two cells, a row of three: three columns, the header's third cell bordered.
  Drawing d;
  d.draw({export_block::Table{{{Text{"a"}}, {Text{"b"}}}, {{{Text{"1"}}, {Text{"2"}}, {Text{"3"}}}}}});
  PdfProbe probe = d.probe();
  // The column count comes from the three-cell row, so the header also gets six lines, including
  // the border of its missing third cell.
  EXPECT_EQ(probe.lines_of_width(0.4).size(), 2u * 6u);
  // Thirty columns: cells wrap at 4 characters.
  Drawing wide;
  ExportRow header;
  for (int i = 0; i < 30; ++i) header.push_back({Text{i == 0 ? "ab cd ef" : "x"}});
  wide.draw({export_block::Table{header, {}}});
  // "ab cd ef" takes three lines in its narrow column: 22 + 3 lines + 3 mm of padding + 3 mm after
  // the table.
  EXPECT_NEAR(wide.writer.cursor, 22 + 3 * 5.238742 + 3 + 3, kTol);
  // No columns: nothing at all.
  Drawing none;
  none.draw({export_block::Table{{}, {{}, {}}}}, 40);
  // With no columns, nothing is drawn and not even the space around the table is added.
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
  // Only the moved row is on page 2, with no repeated header: 20 + one row (8.238742) + the 3 mm
  // after the table.
  EXPECT_NEAR(e.writer.cursor, 20 + 8.238742 + 3, kTol);
}

}  // namespace
}  // namespace pennaro::pdf::testing
