// Metrics, tokens, measured greedy wrapping and line drawing, checked on written PDFs.
#include "pdf_export/run_layout.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>

namespace pennaro::pdf::testing {
namespace {

using export_run::Text;

// Concatenates n copies of s; n of zero gives an empty string.
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out += s;
  return out;
}

// A writer and its fonts, with the system's faces or the standard fonts.
struct Fixture {
  // Tests that loop over both values run every check once per font set; the default takes its
  // faces from system_font_source().
  explicit Fixture(bool embedded = true)
      : writer(create_writer("Essai")), fonts(set_up_fonts(*writer.document, embedded ? system_font_source() : no_faces())) {}
  PdfWriter writer;
  PdfFonts fonts;
};

// The functions' own outputs are pinned as constants, so a change to any formula shows up here;
// line_height scales with the size, since 5.238742 × 10 / 11 = 4.7624927.
TEST(TextMetricsTest, ValuesAt11Points) {
  EXPECT_FLOAT_EQ(char_width(11), 2.0178857f);
  EXPECT_FLOAT_EQ(line_height(11), 5.238742f);
  EXPECT_FLOAT_EQ(baseline_offset(11), 3.2984674f);
  EXPECT_FLOAT_EQ(strike_rise(11), 1.1641649f);
  EXPECT_FLOAT_EQ(line_height(10), 4.7624927f);
  // A line fills the text block, and never less than ten average characters.
  EXPECT_FLOAT_EQ(line_width_mm(11, 0), 170);
  // The second argument is taken off the 170 mm block: 170 − 6 = 164.
  EXPECT_FLOAT_EQ(line_width_mm(11, 6), 164);
  // 170 − 165 leaves 5 mm, which is less than 10 × 2.0178857 = 20.18 mm, so the floor applies.
  EXPECT_FLOAT_EQ(line_width_mm(11, 165), 10 * 2.0178857f);
}

// Runs of white space and runs of other characters make up separate tokens. No-break space,
// ideographic space and tab count as white, accented letters stay inside their word, and empty
// input gives no tokens.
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

std::string line_text(const LayoutLine& line) {
  std::string text;
  for (const LayoutToken& entry : line) text += entry.text;
  return text;
}

// Sums the tokens' widths in mm, white tokens included.
float line_width(const LayoutLine& line) {
  float w = 0;
  for (const LayoutToken& entry : line) w += entry.width;
  return w;
}

// Widths are those of the glyphs drawn: proportional letters differ, kerning counts.
TEST(TextLayoutTest, WidthsComeFromTheFaceThatDrawsEachToken) {
  for (bool embedded : {true, false}) {
    Fixture f(embedded);
    const float i10 = text_width(f.fonts, FontStyle::regular, "iiiiiiiiii", 11);
    const float m10 = text_width(f.fonts, FontStyle::regular, "mmmmmmmmmm", 11);
    EXPECT_GT(m10, 3 * i10) << embedded;
    // Helvetica's advances at 11 pt: i is 222, m 833 thousandths of an em.
    EXPECT_NEAR(i10, 10 * 0.222 * 11 / 2.83465, 0.05) << embedded;
    EXPECT_NEAR(m10, 10 * 0.833 * 11 / 2.83465, 0.05) << embedded;
    // Bold is wider than regular; code is monospaced.
    EXPECT_GT(text_width(f.fonts, FontStyle::bold, "mmmm", 11), text_width(f.fonts, FontStyle::regular, "mmmm", 11));
    EXPECT_FLOAT_EQ(text_width(f.fonts, FontStyle::mono, "iiii", 10), text_width(f.fonts, FontStyle::mono, "MMMM", 10));
    // A kerned pair is narrower than its letters apart.
    const float pair = text_width(f.fonts, FontStyle::regular, "AV", 11);
    const float apart = text_width(f.fonts, FontStyle::regular, "A", 11) + text_width(f.fonts, FontStyle::regular, "V", 11);
    // The 0.01 mm margin keeps float rounding from passing as kerning.
    EXPECT_LT(pair, apart - 0.01) << embedded;
  }
}

TEST(TextLayoutTest, GreedyWrappingOnMeasuredWidths) {
  Fixture f;
  // The width of one blank, used below to test that each break is greedy.
  const float space = text_width(f.fonts, FontStyle::regular, " ", 11);
  const float width = 60;
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"words of every width", "Il minimo illecito WWW mmm a ii lll, changethe Management: pyenv process.exitCode passed "
                               "et quelques mots encore pour remplir les lignes suivantes."},
      {"a long word is broken at the edge", "x " + repeat("w", 120) + " y"},
      {"white space that breaks a line is dropped", repeat("mot ", 40)},
  };
  for (const auto& c : cases) {
    const std::vector<LayoutLine> lines = wrap_pieces(f.fonts, {LayoutPiece{c.text}}, 11, width);
    // Every case must wrap at 60 mm, or the checks on breaks would test nothing.
    ASSERT_GT(lines.size(), 1u) << c.name;
    std::string joined;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const LayoutLine& line = lines[k];
      joined += line_text(line);
      EXPECT_LE(line_width(line), width + 0.01) << c.name << " line " << k;
      // Only the first line may begin with white space; blanks at a break are never carried to the
      // next line.
      EXPECT_FALSE(k > 0 && line.front().white) << c.name << " line " << k;
      if (k + 1 < lines.size()) {
        // The next line's first token would not have fitted after this line (and a blank).
        float trailing = 0;
        // Trailing blanks are left out, since blanks at a break do not count toward the fit.
        for (auto it = line.rbegin(); it != line.rend() && it->white; ++it) trailing += it->width;
        const float visible = line_width(line) - trailing;
        // This holds even when the next token is the second half of a word broken at the edge.
        EXPECT_GT(visible + space + lines[k + 1].front().width, width) << c.name << " line " << k;
      }
    }
    // Nothing is lost but the blanks at the breaks.
    std::string squeezed = c.text, kept = joined;
    // Only spaces are removed from both strings, so a lost letter, tab or no-break space would
    // still show as a difference.
    std::erase(squeezed, ' ');
    std::erase(kept, ' ');
    EXPECT_EQ(kept, squeezed) << c.name;
  }
}

// The geometry as a reader sees it: no two words of a line overlap, every gap is one
// blank of the face, and every line but the last fills the width to within one word.
TEST(TextLayoutTest, WordsOnAPageSitWhereTheirWidthsSayForEachFontSet) {
  std::string text;
  const char* words[] = {"Il", "minimo", "illecito", "WWW", "mmm", "a", "ii", "lll,", "changethe", "Management:",
                         "pyenv", "AVATAR", "Tour", "quelques", "façons", "d'écrire", "«", "ça", "»", "fin."};
  // Since 7 and 20 share no factor, (k × 7) % 20 visits all 20 words; 120 words make six passes.
  for (int k = 0; k < 120; ++k) text += std::string(words[(k * 7) % 20]) + " ";
  for (bool embedded : {true, false}) {
    TempDir dir;
    Fixture f(embedded);
    layout_paragraph(f.writer, f.fonts, {Text{text}}, 11, 0, false);
    save_writer(f.writer, dir.file("geometry.pdf"));
    PdfProbe probe(dir.file("geometry.pdf"));
    ASSERT_TRUE(probe.qpdf_check_ok());
    // 2.834646 pt per mm converts the blank into points, the unit of the probe's word boxes.
    const double blank_pt = text_width(f.fonts, FontStyle::regular, " ", 11) * 2.834646;
    std::map<int, std::vector<Word>> by_line;  // by rounded baseline
    // Boxes whose y_max rounds to the same point form one line; y_max grows down the page, so the
    // map lists lines from top to bottom.
    for (const Word& w : probe.words()) by_line[static_cast<int>(std::lround(w.y_max))].push_back(w);
    ASSERT_GT(by_line.size(), 5u);
    std::size_t index = 0;
    std::vector<Word> previous;
    for (auto& [y, line] : by_line) {
      for (std::size_t k = 1; k < line.size(); ++k) {
        const double gap = line[k].x_min - line[k - 1].x_max;
        EXPECT_GE(gap, 0) << embedded << " " << line[k - 1].text << "|" << line[k].text;
        EXPECT_NEAR(gap, blank_pt, 0.5) << embedded << " " << line[k - 1].text << "|" << line[k].text;
      }
      // 20 mm is 56.69 pt and 190 mm is 538.58 pt, the edges of the 170 mm block.
      EXPECT_NEAR(line.front().x_min, 20 * 2.834646, 0.05) << embedded;
      EXPECT_LE(line.back().x_max, 190 * 2.834646 + 0.5) << embedded;
      if (index > 0) {
        const double next_word = line.front().x_max - line.front().x_min;
        // This is the greedy check from the wrapping test, done on the page: the previous line's
        // last word plus a blank and this line's first word must pass the right margin.
        EXPECT_GT(previous.back().x_max + blank_pt + next_word, 190 * 2.834646 - 0.5) << embedded << " line " << index;
      }
      previous = line;
      ++index;
    }
  }
}

// Breaking lines costs time in proportion to the paragraph: ten times the text, at most
// fifteen times the time. The two sizes are timed in turns, best of five each, so that a
// busy machine weighs on both alike.
TEST(TextLayoutTest, LineBreakingIsLinearInTheParagraph) {
  Fixture f;
  const std::string unit = "Un paragraphe écrit sur une seule ligne, avec **du gras**, `du code` et des mots longs "
                           "comme anticonstitutionnellement; ";
  const LayoutPiece warm_up{repeat(unit, 100)};
  const LayoutPiece small_piece{repeat(unit, 800)};   // about 100 KB
  const LayoutPiece large_piece{repeat(unit, 8000)};  // about 1 MB
  // Each run builds a new LineBreaker at 11 pt and 170 mm, with a callback that counts lines. At
  // least half a line per copy of the unit shows that the text was really broken.
  const auto time = [&](const LayoutPiece& piece, std::size_t copies) {
    std::size_t lines = 0;
    const auto start = std::chrono::steady_clock::now();
    LineBreaker breaker(f.fonts, 11, 170, [&](LayoutLine&) { ++lines; });
    breaker.add(piece);
    breaker.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(lines, copies / 2);
    return seconds;
  };
  // The warm-up result is discarded, so one-time costs of a first call do not land on the small
  // measurement.
  time(warm_up, 100);
  double small = 1e30;
  double large = 1e30;
  for (int round = 0; round < 5; ++round) {
    small = std::min(small, time(small_piece, 800));
    large = std::min(large, time(large_piece, 8000));
  }
  // A breaking cost that grew with the square of the length would take about a hundred times
  // longer, far past the fifteen-times bound.
  EXPECT_LE(large, 15 * small) << small << " s, then " << large << " s";
}

// A paragraph whose first strong character is right to left reads from the right margin;
// a left-to-right one keeps its right-to-left words in visual order from the left margin.
TEST(TextLayoutTest, RightToLeftParagraphsEndAtTheRightMargin) {
  const struct {
    std::string text;
    bool right;
  } cases[] = {{"שלום עולם, זהו משפט.", true}, {"Latin then שלום עולם then Latin.", false}};
  for (const auto& c : cases) {
    TempDir dir;
    Fixture f;
    layout_paragraph(f.writer, f.fonts, {Text{c.text}}, 11, 0, false);
    save_writer(f.writer, dir.file("rtl.pdf"));
    PdfProbe probe(dir.file("rtl.pdf"));
    // left and right start past any page coordinate, so the first word sets both.
    double left = 1e9, right = 0;
    for (const Word& w : probe.words()) {
      left = std::min(left, w.x_min);
      right = std::max(right, w.x_max);
    }
    if (c.right) {
      EXPECT_NEAR(right / 2.834646, 190, 0.3) << c.text;
    } else {
      EXPECT_NEAR(left / 2.834646, 20, 0.01) << c.text;
    }
  }
}

TEST(TextLayoutTest, ParagraphLinesStepByTheLineHeight) {
  TempDir dir;
  Fixture f;
  std::string words;
  // Words m10xyz to m59xyz are all distinct, so find() locates each line's first word without
  // ambiguity.
  for (int i = 10; i < 60; ++i) words += "m" + std::to_string(i) + "xyz ";
  layout_paragraph(f.writer, f.fonts, {Text{words}}, 11, 0, false);
  // The lines are wrapped again at the full 170 mm to learn how many there are and which word
  // starts the second.
  const std::vector<LayoutLine> lines = wrap_pieces(f.fonts, {LayoutPiece{words}}, 11, 170);
  // The cursor starts at the 20 mm top margin and grows one line height per line: three lines
  // would end at 20 + 3 × 5.238742 = 35.716 mm.
  EXPECT_FLOAT_EQ(f.writer.cursor, 20 + static_cast<float>(lines.size()) * line_height(11));
  save_writer(f.writer, dir.file("lines.pdf"));
  PdfProbe probe(dir.file("lines.pdf"));
  const auto first = probe.find("m10xyz");
  const std::string second_text = lines[1].front().text;
  const auto second = probe.find(second_text);
  ASSERT_TRUE(first && second);
  EXPECT_NEAR(first->x_mm, 20, 1e-3);
  // The first baseline sits at the cursor plus baseline_offset(11).
  EXPECT_NEAR(first->baseline_mm, 20 + 3.2984674, 1e-3);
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
    Fixture f(false);
    // Setting the cursor directly places the paragraph low on the first page.
    f.writer.cursor = c.cursor;
    layout_paragraph(f.writer, f.fonts, {Text{"ligne"}}, 11, 0, false);
    EXPECT_EQ(f.writer.pages.size(), c.pages);
    save_writer(f.writer, dir.file("break.pdf"));
    PdfProbe probe(dir.file("break.pdf"));
    const auto word = probe.find("ligne");
    ASSERT_TRUE(word);
    // The probe numbers pages from 1, so the page count is also the page the word lands on.
    EXPECT_EQ(word->page, static_cast<int>(c.pages));
    EXPECT_NEAR(word->baseline_mm, c.baseline, 1e-3);
  }
}

TEST(TextLayoutTest, LinksAreUnderlinedAndStruckTextCrossedOut) {
  TempDir dir;
  Fixture f;
  layout_paragraph(f.writer, f.fonts,
                   {Text{"a "}, export_run::Link{{Text{"lien", false, false, true}}, "https://x"}, Text{" b"}}, 11, 0,
                   false);
  save_writer(f.writer, dir.file("traits.pdf"));
  PdfProbe probe(dir.file("traits.pdf"));
  // Lines of width 0.3 are the underline and the strike line; nothing else may draw one.
  const std::vector<LineOp> lines = probe.lines_of_width(0.3);
  ASSERT_EQ(lines.size(), 2u);
  // PDF y runs up from the bottom of a 297 mm page, so the first baseline is 297 − 20 −
  // baseline_offset(11).
  const double baseline = 297 - 20 - 3.2984674;
  const double x = 20 + text_width(f.fonts, FontStyle::regular, "a ", 11);
  EXPECT_NEAR(to_mm(lines[0].x1), x, 1e-3);
  EXPECT_NEAR(to_mm(lines[0].x2), x + text_width(f.fonts, FontStyle::regular, "lien", 11), 1e-3);
  // The underline sits 0.5 mm below the baseline, and the strike line sits strike_rise(11) above
  // it.
  EXPECT_NEAR(to_mm(lines[0].y1), baseline - 0.5, 1e-3);
  EXPECT_NEAR(to_mm(lines[1].y1), baseline + 1.1641649, 1e-3);
}

TEST(TextLayoutTest, HardBreakIsASpaceAndEmptyRunsDrawNothing) {
  TempDir dir;
  Fixture f(false);
  layout_paragraph(f.writer, f.fonts, {}, 11, 0, false);
  layout_paragraph(f.writer, f.fonts, {Text{""}, Text{""}}, 11, 0, false);
  // Neither an empty run list nor a list of empty texts uses up a line.
  EXPECT_FLOAT_EQ(f.writer.cursor, 20);
  layout_paragraph(f.writer, f.fonts, {Text{"a"}, export_run::HardBreak{}, Text{"b"}}, 11, 0, false);
  // The hard break adds no line: a and b share one line, so the cursor moves one line height.
  EXPECT_FLOAT_EQ(f.writer.cursor, 20 + line_height(11));
  save_writer(f.writer, dir.file("rien.pdf"));
  PdfProbe probe(dir.file("rien.pdf"));
  const auto a = probe.find("a");
  const auto b = probe.find("b");
  // On failure, the message shows the page text and the start of the uncompressed file.
  ASSERT_TRUE(a && b) << probe.page_text(1) << "\n" << probe.uncompressed().substr(0, 3000);
  // b starts one "a " width after a, so the break is drawn as a blank.
  EXPECT_NEAR(b->x_mm - a->x_mm, text_width(f.fonts, FontStyle::regular, "a ", 11), 1e-3);
  EXPECT_NEAR(b->baseline_mm, a->baseline_mm, 1e-6);
}

}  // namespace
}  // namespace pennaro::pdf::testing
