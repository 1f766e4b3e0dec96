// An image block placed at the cursor: fetched or read, decoded, fitted to the
// text block (at most 80 mm tall, never past its natural size) and drawn; on any
// failure nothing changes.
#pragma once

#include "pdf_export/image_fetch.hpp"
#include "pdf_export/pdf_writer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pennaro::pdf {

struct ImageSize {
  float width;
  float height;
};

inline constexpr float kImageMaxHeightMm = 80.0f;
inline constexpr float kImageSpaceBelowMm = 2.0f;
// However deep the list or quote, a picture may take this width (or its natural width, if smaller).
inline constexpr float kImageMinWidthMm = 30.0f;
// A pixel's natural size, at 96 pixels to the inch.
inline constexpr float kMmPerPixel = 25.4f / 96.0f;
// A local file larger than what the decoder may use cannot be a picture we draw.
inline constexpr std::size_t kLocalImageMaxBytes = 536870912;

// As wide as the text block unless that would pass the greatest height or the natural size.
ImageSize fit_image(std::uint32_t width_px, std::uint32_t height_px, float indent);

// The picture's left edge: at the indent, moved left only as far as keeps it inside the right margin.
float image_left_edge(float width, float indent);

// True when drawn (cursor below it, maybe on a new page); false leaves the writer untouched.
bool place_image(PdfWriter& writer, std::string_view source, const std::optional<std::string>& image_folder,
                 float indent, const FetchLimits& limits = {});

}  // namespace pennaro::pdf
