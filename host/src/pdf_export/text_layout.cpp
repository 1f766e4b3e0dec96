#include "pdf_export/text_layout.hpp"

#include "pdf_export/text_metrics.hpp"
#include "pdf_export/utf8.hpp"
#include "parser/white_space.hpp"

#include <algorithm>

namespace pennaro::pdf {

std::size_t max_line_chars(float size_pt, float indent_mm) {
  const float fit = (kTextWidthMm - indent_mm) / char_width(size_pt);
  return fit > 10.0f ? static_cast<std::size_t>(fit) : 10;
}

namespace {

bool all_white(std::string_view token) {
  for (char32_t c : decode_utf8(token)) {
    if (!is_white_space(c)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> split_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  bool previous_white = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const bool white = is_white_space(next_scalar(text, i));
    if (tokens.empty() || white != previous_white) tokens.emplace_back();
    tokens.back().append(text.substr(start, i - start));
    previous_white = white;
  }
  return tokens;
}

std::vector<LayoutLine> wrap_pieces(const std::vector<LayoutPiece>& pieces, std::size_t max_chars) {
  std::vector<LayoutLine> lines;
  LayoutLine line;
  std::size_t count = 0;
  for (const LayoutPiece& piece : pieces) {
    for (std::string& token : split_tokens(piece.text)) {
      const std::size_t n = count_scalars(token);
      if (count + n > max_chars && !line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
        count = 0;
        if (all_white(token)) continue;
      }
      LayoutPiece entry = piece;
      entry.text = std::move(token);
      line.push_back(std::move(entry));
      count += n;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

FontHandle font_for(const PdfFonts& fonts, const LayoutPiece& entry) {
  if (entry.code) return fonts.mono;
  if (entry.bold && entry.italic) return fonts.bold_italic;
  if (entry.bold) return fonts.bold;
  if (entry.italic) return fonts.italic;
  return fonts.regular;
}

void draw_line(PdfWriter& writer, const PdfFonts& fonts, const LayoutLine& line, float x, float size_pt,
               float line_h) {
  ensure_room(writer, line_h);
  const float top = page_y(writer.cursor);
  const float baseline = top - baseline_offset(size_pt);
  PdfDocument& doc = *writer.document;
  for (const LayoutPiece& entry : line) {
    if (entry.text.empty()) continue;
    doc.write_text(current_layer(writer), entry.text, size_pt, x, baseline, font_for(fonts, entry));
    const float w = char_width(size_pt) * static_cast<float>(count_scalars(entry.text));
    if (entry.link) {
      doc.set_outline_thickness(current_layer(writer), 0.3f);
      doc.add_line(current_layer(writer), to_points(x, baseline - kUnderlineDrop),
                   to_points(x + w, baseline - kUnderlineDrop));
    }
    if (entry.strike) {
      const float y = baseline + strike_rise(size_pt);
      doc.set_outline_thickness(current_layer(writer), 0.3f);
      doc.add_line(current_layer(writer), to_points(x, y), to_points(x + w, y));
    }
    x += w;
  }
  writer.cursor += line_h;
}

void layout_pieces(PdfWriter& writer, const PdfFonts& fonts, const std::vector<LayoutPiece>& pieces, float size_pt,
                   float indent) {
  const float x = kLeftEdgeMm + indent;
  const float lh = line_height(size_pt);
  for (const LayoutLine& line : wrap_pieces(pieces, max_line_chars(size_pt, indent))) {
    draw_line(writer, fonts, line, x, size_pt, lh);
  }
}

}  // namespace pennaro::pdf
