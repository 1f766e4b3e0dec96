/*
 * Breaks styled pieces into measured, drawn lines. Each piece is cut into tokens of white space or
 * of non-white text at one bidi level. shape_token splits a token into glyph runs by the face
 * FontChain picks per character and sums their advances. LineBreaker fills lines up to a width,
 * cuts over-wide words with split_at_width, reorders right-to-left tokens and hands each line to a
 * sink. layout_pieces's sink draws at the cursor, and wrap_pieces's sink collects the lines.
 */
#include "pdf_export/text_layout.hpp"

#include "pdf_export/text_metrics.hpp"
#include "pdf_export/utf8.hpp"
#include "parser/white_space.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace pennaro::pdf {

std::size_t max_line_chars(float size_pt, float indent_mm) {
  const float fit = (kTextWidthMm - indent_mm) / char_width(size_pt);
  // Never fewer than 10 characters, however deep the indent.
  return fit > 10.0f ? static_cast<std::size_t>(fit) : 10;
}

float line_width_mm(float size_pt, float indent_mm) {
  // The same floor of 10 characters, in millimetres.
  return std::max(kTextWidthMm - indent_mm, 10.0f * char_width(size_pt));
}

namespace {

// Widths are compared with this much slack, so a line that fits exactly is not broken by rounding.
constexpr float kSlackMm = 0.001f;

// Advances are thousandths of the em; e.g. 500 at 12 pt is 6 pt, which is then divided by points
// per millimetre.
float to_mm(float thousandths, float size_pt) { return thousandths * size_pt / (1000.0f * kPointsPerMmMetric); }

// Marks, joiners, selectors and emoji modifiers belong to the character before them: same face, no break.
bool joins_previous(char32_t c) {
  if (c == 0x200C || c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
      (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF)) {
    return true;
  }
  // No combining mark lies below U+0300, so ICU is asked only above it.
  if (c < 0x300) return false;
  const std::int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// An emoji is drawn in colour when it is one by default or a variation selector asks for it.
bool wants_emoji(char32_t c, char32_t next) {
  // U+FE0F asks for colour and U+FE0E for text; below U+2000 nothing defaults to colour here.
  if (next == 0xFE0F) return true;
  if (next == 0xFE0E || c < 0x2000) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) != 0;
}

// Characters of the right-to-left scripts and the marks that start such runs.
bool right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B ||
         c == 0x202E || c == 0x2067;
}

LayoutToken token_of(const LayoutPiece& piece, std::string_view text, bool white, std::uint8_t level) {
  LayoutToken t;
  static_cast<LayoutPiece&>(t) = {std::string(text), piece.bold, piece.italic, piece.strike, piece.code, piece.link};
  t.white = white;
  t.level = level;
  return t;
}

// A text of one style as a single left-to-right token, measured.
LayoutToken styled_token(const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt);

// Rule L2 of the bidi algorithm on whole tokens; trailing white space takes the paragraph's level.
void reorder(LayoutLine& line, std::uint8_t paragraph_level) {
  // Trailing blanks first take the paragraph level, so they keep the line's logical end instead of
  // moving with a right-to-left stretch.
  for (auto it = line.rbegin(); it != line.rend() && it->white; ++it) it->level = paragraph_level;
  std::uint8_t highest = 0;
  std::uint8_t lowest_odd = 255;
  for (const LayoutToken& t : line) {
    highest = std::max(highest, t.level);
    if (t.level % 2 == 1) lowest_odd = std::min(lowest_odd, t.level);
  }
  // From the highest level down to the lowest odd one, each stretch at or above the level is
  // reversed; e.g. levels 0,1,1,2 end in order 0,3,2,1. With no odd level, lowest_odd stays 255
  // and nothing moves.
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (std::size_t i = 0; i < line.size();) {
      if (line[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < line.size() && line[end].level >= level) ++end;
      std::reverse(line.begin() + static_cast<std::ptrdiff_t>(i), line.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
}

}  // namespace

std::vector<std::string> split_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  bool previous_white = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const bool white = is_white_space(next_scalar(text, i));
    // A new token starts at each switch between white and non-white; e.g. "a  b" gives "a", "  ",
    // "b", and empty text gives no tokens.
    if (tokens.empty() || white != previous_white) tokens.emplace_back();
    tokens.back().append(text.substr(start, i - start));
    previous_white = white;
  }
  return tokens;
}

FontStyle style_of(bool bold, bool italic, bool code) {
  // Code is always mono, whatever its bold or italic flags.
  if (code) return FontStyle::mono;
  if (bold && italic) return FontStyle::bold_italic;
  if (bold) return FontStyle::bold;
  if (italic) return FontStyle::italic;
  return FontStyle::regular;
}

void shape_token(const PdfFonts& fonts, LayoutToken& token, float size_pt) {
  FontChain& chain = *fonts.chain;
  PdfDocument& document = chain.document();
  const FontStyle style = style_of(token.bold, token.italic, token.code);
  const FontHandle own = chain.primary(style);
  const bool rtl = token.level % 2 == 1;
  token.runs.clear();
  token.width = 0;
  const std::string_view text = token.text;
  // Runs of characters that one face draws, in logical order.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = next_scalar(text, i);
    std::size_t peek = i;
    const char32_t next = i < text.size() ? next_scalar(text, peek) : 0;
    FontChain::Choice choice{own, false};
    std::string_view drawn = text.substr(start, i - start);
    // White space stays in the own font; a blank the font lacks is drawn as an ordinary space.
    if (token.white) {
      if (!document.has_char(own, c)) drawn = " ";  // white space the face lacks is a blank
    } else if (!token.runs.empty() && joins_previous(c)) {
      // A combining character keeps the face of the run before it, so it is never split from its
      // base.
      choice = {token.runs.back().font, false};
    } else {
      choice = chain.face_for(style, c, wants_emoji(c, next));
    }
    // A character no face has is drawn as U+FFFD in the chosen face.
    if (choice.replaced) drawn = "\uFFFD";
    // Consecutive characters whose faces have the same index share one run.
    if (token.runs.empty() || token.runs.back().font.index != choice.font.index) {
      token.runs.push_back(GlyphRun{choice.font, {}, {}, 0});
    }
    token.runs.back().text.append(drawn);
  }
  // Runs of a right-to-left token are put in visual order before shaping; shape is told the
  // direction for the glyphs within each run.
  if (rtl) std::reverse(token.runs.begin(), token.runs.end());
  for (GlyphRun& run : token.runs) {
    document.shape(run.font, run.text, rtl, run.glyphs);
    float advance = 0;
    for (const ShapedGlyph& g : run.glyphs) advance += g.advance;
    run.width = to_mm(advance, size_pt);
    token.width += run.width;
  }
}

namespace {

LayoutToken styled_token(const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt) {
  LayoutToken token;
  token.text = text;
  token.code = style == FontStyle::mono;
  token.bold = style == FontStyle::bold || style == FontStyle::bold_italic;
  token.italic = style == FontStyle::italic || style == FontStyle::bold_italic;
  shape_token(fonts, token, size_pt);
  return token;
}

}  // namespace

float text_width(const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt) {
  // Shapes and measures without drawing.
  return styled_token(fonts, style, text, size_pt).width;
}

float draw_text(PdfWriter& writer, const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt,
                float x, float y) {
  const LayoutLine line{styled_token(fonts, style, text, size_pt)};
  draw_tokens(writer, line, x, y, size_pt, false);
  // Draws without underline or strike and returns the width in millimetres.
  return line.front().width;
}

std::vector<std::vector<std::uint8_t>> paragraph_levels(const std::vector<LayoutPiece>& pieces,
                                                        std::uint8_t& paragraph_level) {
  paragraph_level = 0;
  std::vector<std::vector<std::uint8_t>> levels;
  const bool any = std::any_of(pieces.begin(), pieces.end(), [](const LayoutPiece& piece) {
    for (std::size_t i = 0; i < piece.text.size();) {
      if (right_to_left(next_scalar(piece.text, i))) return true;
    }
    return false;
  });
  // With no right-to-left character the result stays empty, which callers read as the whole
  // paragraph at level 0.
  if (!any) return levels;
  std::vector<UChar> units;
  // ICU works on UTF-16 over the whole paragraph, so levels depend on all pieces together.
  for (const LayoutPiece& piece : pieces) {
    for (std::size_t i = 0; i < piece.text.size();) {
      const char32_t c = next_scalar(piece.text, i);
      if (c >= 0x10000) {
        units.push_back(static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        units.push_back(static_cast<UChar>(c));
      }
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), ubidi_close);
  if (!bidi) return levels;
  // The paragraph level comes from the first strong character, left to right when there is none.
  ubidi_setPara(bidi.get(), units.data(), static_cast<std::int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr,
                &status);
  const UBiDiLevel* unit_levels = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
  if (U_FAILURE(status) || unit_levels == nullptr) return levels;
  paragraph_level = ubidi_getParaLevel(bidi.get());
  std::size_t unit = 0;
  for (const LayoutPiece& piece : pieces) {
    // Levels are copied back per UTF-8 byte of each piece so LineBreaker can index by byte offset;
    // a character above U+FFFF took two units, hence the step of 2.
    std::vector<std::uint8_t>& bytes = levels.emplace_back(piece.text.size(), 0);
    for (std::size_t i = 0; i < piece.text.size();) {
      const std::size_t start = i;
      const char32_t c = next_scalar(piece.text, i);
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                static_cast<std::uint8_t>(unit_levels[unit]));
      unit += c >= 0x10000 ? 2 : 1;
    }
  }
  return levels;
}

namespace {

// The advance of one character in the face that draws it, mm.
float character_advance(FontChain& chain, FontStyle style, char32_t c, float size_pt) {
  const FontChain::Choice choice = chain.face_for(style, c, false);
  // Measured without emoji preference; a replaced character is measured as U+FFFD.
  return to_mm(chain.document().char_advance(choice.font, choice.replaced ? 0xFFFD : c), size_pt);
}

// The width of a text without shaping it: its characters' advances added up.
float advance_sum(const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt) {
  float width = 0;
  for (std::size_t i = 0; i < text.size();) width += character_advance(*fonts.chain, style, next_scalar(text, i), size_pt);
  return width;
}

}  // namespace

std::vector<std::string_view> split_at_width(const PdfFonts& fonts, FontStyle style, std::string_view text,
                                             float size_pt, float width_mm) {
  std::vector<std::string_view> parts;
  std::size_t part = 0;
  float width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = next_scalar(text, i);
    const float advance = character_advance(*fonts.chain, style, c, size_pt);
    // The cut goes before the character that would pass the width, never before a part's first
    // character or a joining one; e.g. at 10 mm with 4 mm characters, "abcd" becomes "ab" and
    // "cd".
    if (start > part && width + advance > width_mm + kSlackMm && !joins_previous(c)) {
      parts.push_back(text.substr(part, start - part));
      part = start;
      width = 0;
    }
    width += advance;
  }
  // Empty text still yields one empty part.
  if (part < text.size() || parts.empty()) parts.push_back(text.substr(part));
  return parts;
}

LineBreaker::LineBreaker(const PdfFonts& fonts, float size_pt, float max_width_mm, Sink sink)
    : fonts_(fonts), size_(size_pt), max_width_(max_width_mm), sink_(std::move(sink)) {}

void LineBreaker::add(const LayoutPiece& piece, const std::vector<std::uint8_t>& levels) {
  const std::string_view text = piece.text;
  // One piece with levels marks the whole breaker as bidi, so every later line is reordered.
  if (!levels.empty()) bidi_ = true;
  const FontStyle style = style_of(piece.bold, piece.italic, piece.code);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const bool white = is_white_space(next_scalar(text, i));
    // Levels are indexed by byte offset into the piece.
    const std::uint8_t level = levels.empty() ? 0 : levels[start];
    while (i < text.size()) {
      std::size_t k = i;
      // A token ends where white-ness or the bidi level changes.
      if (is_white_space(next_scalar(text, k)) != white || (!levels.empty() && levels[i] != level)) break;
      i = k;
    }
    const std::string_view word = text.substr(start, i - start);
    // White space that would begin a wrapped line is dropped.
    if (white && line_.empty() && emitted_ > 0) continue;
    // A very long token is cut without being shaped whole first.
    if (!white && word.size() > 256 && advance_sum(fonts_, style, word, size_) > 2 * max_width_) {
      break_long(piece, word, level);
      continue;
    }
    LayoutToken token = token_of(piece, word, white, level);
    shape_token(fonts_, token, size_);
    // A token that would overflow a non-empty line starts the next one; white space at that break
    // is dropped.
    if (!line_.empty() && line_width_ + token.width > max_width_ + kSlackMm) {
      emit();
      if (white) continue;
    }
    // A word wider than a whole line is cut into parts of at most the line's width.
    if (!white && token.width > max_width_ + kSlackMm) {
      break_long(piece, word, level);
      continue;
    }
    append(std::move(token));
  }
}

void LineBreaker::break_long(const LayoutPiece& piece, std::string_view text, std::uint8_t level) {
  // The open line is closed first, so the first part starts a fresh line.
  if (!line_.empty()) emit();
  const std::vector<std::string_view> parts =
      split_at_width(fonts_, style_of(piece.bold, piece.italic, piece.code), text, size_, max_width_);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    LayoutToken token = token_of(piece, parts[k], false, level);
    shape_token(fonts_, token, size_);
    append(std::move(token));
    if (k + 1 < parts.size()) emit();  // the last part stays for what follows it
  }
}

void LineBreaker::append(LayoutToken&& token) {
  line_width_ += token.width;
  line_.push_back(std::move(token));
}

void LineBreaker::emit() {
  if (bidi_) reorder(line_, paragraph_level_);
  // The sink may move the line away; clearing afterwards leaves it empty and reusable either way.
  sink_(line_);
  line_.clear();
  line_width_ = 0;
  // The count lets add tell a wrapped line from the first, whose leading white space is kept.
  ++emitted_;
}

void LineBreaker::finish() {
  if (!line_.empty()) emit();
}

namespace {

// Feeds the pieces of one paragraph, with their bidi levels, to a breaker.
void feed(LineBreaker& breaker, const std::vector<LayoutPiece>& pieces) {
  std::uint8_t paragraph_level = 0;
  const std::vector<std::vector<std::uint8_t>> levels = paragraph_levels(pieces, paragraph_level);
  // Set before any piece is added, because emit reorders with it.
  breaker.set_paragraph_level(paragraph_level);
  static const std::vector<std::uint8_t> none;
  // Pieces without levels get a shared empty vector, which add reads as all level 0.
  for (std::size_t k = 0; k < pieces.size(); ++k) breaker.add(pieces[k], levels.empty() ? none : levels[k]);
  breaker.finish();
}

}  // namespace

std::vector<LayoutLine> wrap_pieces(const PdfFonts& fonts, const std::vector<LayoutPiece>& pieces, float size_pt,
                                    float max_width_mm) {
  std::vector<LayoutLine> lines;
  LineBreaker breaker(fonts, size_pt, max_width_mm, [&](LayoutLine& line) { lines.push_back(std::move(line)); });
  feed(breaker, pieces);
  return lines;
}

FontHandle font_for(const PdfFonts& fonts, const LayoutToken& entry) {
  // The style's own font, not the chain's per-character face.
  return fonts.chain->primary(style_of(entry.bold, entry.italic, entry.code));
}

void draw_tokens(PdfWriter& writer, const LayoutLine& line, float x, float baseline, float size_pt, bool lines) {
  PdfDocument& doc = *writer.document;
  for (const LayoutToken& entry : line) {
    // Blanks are written too, so that search and copy find the words apart.
    float run_x = x;
    for (const GlyphRun& run : entry.runs) {
      doc.write_glyphs(current_layer(writer), run.font, size_pt, run_x, baseline, run.text, run.glyphs);
      run_x += run.width;
    }
    const float w = entry.width;
    // Underline and strike span the whole token width and are drawn only when lines is true.
    if (lines && entry.link) {
      doc.set_outline_thickness(current_layer(writer), 0.3f);
      doc.add_line(current_layer(writer), to_points(x, baseline - kUnderlineDrop),
                   to_points(x + w, baseline - kUnderlineDrop));
    }
    if (lines && entry.strike) {
      const float y = baseline + strike_rise(size_pt);
      doc.set_outline_thickness(current_layer(writer), 0.3f);
      doc.add_line(current_layer(writer), to_points(x, y), to_points(x + w, y));
    }
    // Tokens are placed left to right in the line's order, which reorder has already made visual.
    x += w;
  }
}

void draw_line(PdfWriter& writer, const PdfFonts&, const LayoutLine& line, float x, float size_pt, float line_h) {
  // The page break is checked before the baseline is computed, so a line that does not fit lands
  // at the top of the new page.
  ensure_room(writer, line_h);
  const float baseline = page_y(writer.cursor) - baseline_offset(size_pt);
  draw_tokens(writer, line, x, baseline, size_pt, true);
  writer.cursor += line_h;
}

void layout_pieces(PdfWriter& writer, const PdfFonts& fonts, const std::vector<LayoutPiece>& pieces, float size_pt,
                   float indent) {
  const float x = kLeftEdgeMm + indent;
  const float lh = line_height(size_pt);
  const float width = line_width_mm(size_pt, indent);
  // The sink needs the breaker's direction but is given to its constructor, so it reaches the
  // breaker through this pointer, set before feed makes the first call to the sink.
  LineBreaker* owner = nullptr;
  LineBreaker breaker(fonts, size_pt, width, [&](LayoutLine& line) {
    // A right-to-left paragraph's lines end at the right margin (their trailing blanks, now
    // on the left, outside it).
    float start = x;
    if (owner->right_to_left()) {
      float used = 0;
      for (const LayoutToken& token : line) used += token.width;
      // e.g. width 170 with 100 mm used starts 70 mm in; a line fuller than the width stays at the
      // left edge.
      start = std::max(x, x + width - used);
    }
    draw_line(writer, fonts, line, start, size_pt, lh);
  });
  owner = &breaker;
  feed(breaker, pieces);
}

}  // namespace pennaro::pdf
