// Wrapped text: styled pieces split into white-space and other tokens, each
// measured with the faces that draw it (shaped, kerning included), wrapped
// greedily on those widths and drawn line by line as the lines are made.
#pragma once

#include "pdf_export/embedded_font.hpp"
#include "pdf_export/pdf_fonts.hpp"
#include "pdf_export/pdf_writer.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

struct LayoutPiece {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool code = false;
  bool link = false;
};

// A stretch of a token drawn by one face.
struct GlyphRun {
  FontHandle font;
  std::string text;  // what the glyphs were shaped from (U+FFFD for characters no face has)
  std::vector<ShapedGlyph> glyphs;
  float width = 0;  // mm
};

// One token of a line, with the flags of the piece it came from, measured.
struct LayoutToken : LayoutPiece {
  bool white = false;
  std::uint8_t level = 0;  // bidi embedding level: odd runs right to left
  float width = 0;         // mm
  std::vector<GlyphRun> runs;
};

// A wrapped line in visual order.
using LayoutLine = std::vector<LayoutToken>;

// Maximal stretches that are all white space or all other characters; their concatenation is the text.
std::vector<std::string> split_tokens(std::string_view text);

FontStyle style_of(bool bold, bool italic, bool code);

// Measures a token's text in its style and direction: per-character faces, shaped run by run.
void shape_token(const PdfFonts& fonts, LayoutToken& token, float size_pt);

// The width of a text of one style, left to right, in mm.
float text_width(const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt);
// Draws such a text with its baseline at (x, y) mm from the bottom-left corner; gives its width.
float draw_text(PdfWriter& writer, const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt,
                float x, float y);

// The text cut into stretches no wider than `width_mm` (a stretch holds at least one character;
// marks and joiners stay with the character before them).
std::vector<std::string_view> split_at_width(const PdfFonts& fonts, FontStyle style, std::string_view text,
                                             float size_pt, float width_mm);

// The greedy wrapping shared by paragraphs and table cells, fed piece by piece: a token
// that would pass the width on a non-empty line starts the next one (white space that
// caused the break is dropped); a token wider than the whole width is broken at its edge.
// Each line goes to the sink as soon as it is complete, in visual order.
class LineBreaker {
 public:
  using Sink = std::function<void(LayoutLine&)>;
  LineBreaker(const PdfFonts& fonts, float size_pt, float max_width_mm, Sink sink);
  // `levels`: the bidi level of each byte of the piece's text, or empty for left to right.
  void add(const LayoutPiece& piece, const std::vector<std::uint8_t>& levels = {});
  void finish();
  // The paragraph's base level, which trailing white space takes.
  void set_paragraph_level(std::uint8_t level) { paragraph_level_ = level; }
  bool right_to_left() const { return paragraph_level_ % 2 == 1; }

 private:
  void append(LayoutToken&& token);
  void emit();
  void break_long(const LayoutPiece& piece, std::string_view text, std::uint8_t level);

  const PdfFonts& fonts_;
  float size_;
  float max_width_;
  Sink sink_;
  LayoutLine line_;
  float line_width_ = 0;
  std::size_t emitted_ = 0;
  bool bidi_ = false;
  std::uint8_t paragraph_level_ = 0;
};

// The bidi levels of the pieces' bytes (ICU's algorithm over the whole paragraph); empty when
// every character runs left to right. `paragraph_level` is set to the paragraph's base level.
std::vector<std::vector<std::uint8_t>> paragraph_levels(const std::vector<LayoutPiece>& pieces,
                                                        std::uint8_t& paragraph_level);

// Every line of the pieces wrapped at `max_width_mm`; only non-empty lines are returned.
std::vector<LayoutLine> wrap_pieces(const PdfFonts& fonts, const std::vector<LayoutPiece>& pieces, float size_pt,
                                    float max_width_mm);

// The font of a token: mono for code, else by its bold and italic flags.
FontHandle font_for(const PdfFonts& fonts, const LayoutToken& entry);

// Draws one line's tokens from x mm on the baseline y mm (from the bottom edge); underline and strike when `lines`.
void draw_tokens(PdfWriter& writer, const LayoutLine& line, float x, float baseline, float size_pt, bool lines);

// Draws one line from x mm at the cursor (after the page-break rule) and moves the cursor down by `line_h`.
void draw_line(PdfWriter& writer, const PdfFonts& fonts, const LayoutLine& line, float x, float size_pt,
               float line_h);

// Wraps and draws pieces from the cursor at 20 + indent mm; nothing moves when there are no pieces.
void layout_pieces(PdfWriter& writer, const PdfFonts& fonts, const std::vector<LayoutPiece>& pieces, float size_pt,
                   float indent);

}  // namespace pennaro::pdf
