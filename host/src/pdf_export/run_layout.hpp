// Run lists of the export tree laid out as wrapped, styled text.
#pragma once

#include "pdf_export/export_tree.hpp"
#include "pdf_export/text_layout.hpp"

#include <vector>

namespace pennaro::pdf {

// Appends the pieces of a run list: links are flattened in place, code spans are
// never bold, a hard break becomes one space; sup and sub are drawn plain.
void flatten_runs(const std::vector<ExportRun>& runs, bool in_link, bool force_bold,
                  std::vector<LayoutPiece>& pieces);

// Wrapped lines from the cursor at 20 + indent mm in `size_pt`; no space before or after.
void layout_paragraph(PdfWriter& writer, const PdfFonts& fonts, const std::vector<ExportRun>& runs, float size_pt,
                      float indent, bool force_bold);

}  // namespace pennaro::pdf
