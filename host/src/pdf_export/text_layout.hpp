// Wrapped text: styled pieces split into white-space and other tokens, wrapped
// greedily by character count and drawn line by line with their fonts.
#pragma once

#include "pdf_export/pdf_fonts.hpp"
#include "pdf_export/pdf_writer.hpp"

#include <cstddef>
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

// A wrapped line: each entry is one token with the flags of the piece it came from.
using LayoutLine = std::vector<LayoutPiece>;

// Maximal stretches that are all white space or all other characters; their concatenation is the text.
std::vector<std::string> split_tokens(std::string_view text);

// The greedy wrapping shared by paragraphs and table cells: a token that would
// pass `max_chars` on a non-empty line starts the next one; white space that
// caused the break is dropped. Only non-empty lines are returned.
std::vector<LayoutLine> wrap_pieces(const std::vector<LayoutPiece>& pieces, std::size_t max_chars);

// The font of a token: mono for code, else by its bold and italic flags.
FontHandle font_for(const PdfFonts& fonts, const LayoutPiece& entry);

// Draws one line from x mm at the cursor (after the page-break rule) and moves the cursor down by `line_h`.
void draw_line(PdfWriter& writer, const PdfFonts& fonts, const LayoutLine& line, float x, float size_pt,
               float line_h);

// Wraps and draws pieces from the cursor at 20 + indent mm; nothing moves when there are no pieces.
void layout_pieces(PdfWriter& writer, const PdfFonts& fonts, const std::vector<LayoutPiece>& pieces, float size_pt,
                   float indent);

}  // namespace pennaro::pdf
