/*
 * Creates and advances the export's page state: create_writer makes the document and records its
 * first page, new_page and ensure_room add pages as the cursor moves down, and current_layer
 * returns the layer content is drawn on.
 */
#include "pdf_export/pdf_writer.hpp"

namespace pennaro::pdf {

PdfWriter create_writer(std::string title) {
  PdfWriter writer;
  writer.document = std::make_shared<PdfDocument>(std::move(title), kPageWidthMm, kPageHeightMm, "Layer 1");
  const PageHandle first = writer.document->first_page();
  writer.pages.emplace_back(first, writer.document->layer_of(first));
  return writer;
}

std::pair<PageHandle, LayerHandle> new_page(PdfWriter& writer) {
  const std::size_t n = writer.pages.size();
  // The page being left records its cursor before the reset; page index n gets "Layer n+1", e.g.
  // the second page "Layer 2".
  writer.page_bottoms.push_back(writer.cursor);
  const PageHandle page = writer.document->add_page(kPageWidthMm, kPageHeightMm, "Layer " + std::to_string(n + 1));
  const LayerHandle layer = writer.document->layer_of(page);
  writer.pages.emplace_back(page, layer);
  writer.current_page = n;
  writer.cursor = kTopCursorMm;
  return {page, layer};
}

LayerHandle current_layer(const PdfWriter& writer) { return writer.pages.at(writer.current_page).second; }

void ensure_room(PdfWriter& writer, float height) {
  // Strictly greater: cursor 270 with height 7 ends at 277 and stays on this page.
  if (writer.cursor + height > kBottomLimitMm) new_page(writer);
}

}  // namespace pennaro::pdf
