// An image block placed at the cursor: fetched or read, decoded, fitted to the
// text block (at most 80 mm tall) and drawn; on any failure nothing changes.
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

// As wide as the text block unless that would pass the greatest height.
ImageSize fit_image(std::uint32_t width_px, std::uint32_t height_px, float indent);

// True when drawn (cursor below it, maybe on a new page); false leaves the writer untouched.
bool place_image(PdfWriter& writer, std::string_view source, const std::optional<std::string>& image_folder,
                 float indent, const FetchLimits& limits = {});

}  // namespace pennaro::pdf
