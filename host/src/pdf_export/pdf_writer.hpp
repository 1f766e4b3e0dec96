// The page state of one export: pages with their layers, the heading counters
// and the cursor, measured in millimetres down from the top edge of the page.
#pragma once

#include "pdf_export/pdf_document.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pennaro::pdf {

inline constexpr float kPageWidthMm = 210.0f;
inline constexpr float kPageHeightMm = 297.0f;
inline constexpr float kTopCursorMm = 20.0f;
inline constexpr float kBottomLimitMm = 277.0f;
inline constexpr float kLeftEdgeMm = 20.0f;
inline constexpr float kTextWidthMm = 170.0f;

struct PdfWriter {
  std::vector<std::pair<PageHandle, LayerHandle>> pages;
  std::shared_ptr<PdfDocument> document;
  std::size_t current_page = 0;
  std::array<std::uint32_t, 6> heading_counters{};
  float cursor = kTopCursorMm;
  // The cursor at which each earlier page was left, by page index (the current page has none yet).
  std::vector<float> page_bottoms;
};

// A document titled `title` with its first A4 page and that page's layer "Layer 1".
PdfWriter create_writer(std::string title);

// Appends an A4 page whose layer is named after its number, makes it current, cursor at the top.
std::pair<PageHandle, LayerHandle> new_page(PdfWriter& writer);

LayerHandle current_layer(const PdfWriter& writer);

// The page-break rule: content of `height` that would end below the bottom limit
// starts a new page first (content may end exactly at the limit).
void ensure_room(PdfWriter& writer, float height);

// Millimetres from the top edge to the y the writer measures from the bottom edge.
inline float page_y(float cursor_mm) { return kPageHeightMm - cursor_mm; }

// A point given in millimetres from the bottom-left corner, in points.
inline PointPt to_points(float x_mm, float y_mm) { return {x_mm * kPointsPerMm, y_mm * kPointsPerMm}; }

}  // namespace pennaro::pdf
