// Drawing the blocks of the export tree from the cursor: paragraphs, numbered
// headings with outline entries, lists, quotes, code, rules, images and tables.
#pragma once

#include "pdf_export/export_tree.hpp"
#include "pdf_export/image_fetch.hpp"
#include "pdf_export/pdf_fonts.hpp"
#include "pdf_export/pdf_writer.hpp"
#include "pdf_export/text_layout.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

// What every block of one export draws with.
struct RenderContext {
  PdfWriter& writer;
  const PdfFonts& fonts;
  std::optional<std::string> image_folder;
  FetchLimits limits;
};

// Advances the counters for a heading of `level` (deeper ones reset) and gives its number, such as 2.1.3.
std::string heading_number(std::array<std::uint32_t, 6>& counters, unsigned level);

// One table cell wrapped at `width_mm`; always at least one (possibly empty) line.
std::vector<LayoutLine> wrap_cell(const PdfFonts& fonts, const std::vector<ExportRun>& runs, float width_mm,
                                  bool force_bold);

// `next`: the block that follows in the same list of blocks, which a heading keeps with it.
void render_block(RenderContext& context, const ExportBlock& block, float indent, const ExportBlock* next = nullptr);
// A list of sibling blocks in order.
void render_blocks(RenderContext& context, const std::vector<ExportBlock>& blocks, float indent);

void render_list_item(RenderContext& context, const ExportListItem& item, float indent, std::string_view marker);

}  // namespace pennaro::pdf
