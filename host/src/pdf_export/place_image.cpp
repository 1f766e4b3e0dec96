/*
 * Fits a decoded picture into the text block and draws it at the cursor. place_image reads the
 * bytes remotely or from a local file and decodes them. It sizes the picture with fit_image,
 * breaks the page if the picture and its gap do not fit, and positions it with image_left_edge. It
 * then draws the picture in points and moves the cursor below it.
 */
#include "pdf_export/place_image.hpp"

#include "pdf_export/image_decode.hpp"
#include "pdf_export/image_path.hpp"
#include "platform/bounded_read.hpp"

#include <algorithm>

namespace pennaro::pdf {

ImageSize fit_image(std::uint32_t width_px, std::uint32_t height_px, float indent) {
  // Deep indents still leave the minimum width; e.g. indent 150 gives max(20, 30) = 30 mm.
  const float avail = std::max(kTextWidthMm - indent, kImageMinWidthMm);
  const float aspect = static_cast<float>(width_px) / static_cast<float>(height_px);
  const float hfit = avail / aspect;
  // e.g. 1920×1080 at indent 0: aspect 1.78, full width would need 95.6 mm, over 80, so it is
  // drawn 142.2 × 80 mm.
  ImageSize size = hfit > kImageMaxHeightMm ? ImageSize{kImageMaxHeightMm * aspect, kImageMaxHeightMm}
                                            : ImageSize{avail, hfit};
  const float natural_width = static_cast<float>(width_px) * kMmPerPixel;
  // e.g. a 96×96 picture would be 80×80 mm, but its natural size is 25.4 mm, so it is drawn 25.4 ×
  // 25.4.
  if (size.width > natural_width) size = {natural_width, static_cast<float>(height_px) * kMmPerPixel};
  return size;
}

float image_left_edge(float width, float indent) {
  // e.g. width 30 at indent 150: min(170, 160) = 160, so it ends at the right margin.
  return std::min(kLeftEdgeMm + indent, kLeftEdgeMm + kTextWidthMm - width);
}

bool place_image(PdfWriter& writer, std::string_view source, const std::optional<std::string>& image_folder,
                 float indent, const FetchLimits& limits) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      is_remote_source(source) ? fetch_remote_bytes(std::string(source), limits)
                               : read_regular_file(local_image_path(source, image_folder), kLocalImageMaxBytes);
  if (!bytes) return false;
  const std::optional<Picture> picture = load_picture(*bytes);
  if (!picture) return false;

  const ImageSize size = fit_image(picture->upright_width(), picture->upright_height(), indent);
  // The check counts the gap below as well; since nothing has changed before here, each earlier
  // return leaves the writer as it was.
  if (writer.cursor + size.height + kImageSpaceBelowMm > kBottomLimitMm) new_page(writer);
  const float x = image_left_edge(size.width, indent);
  // PDF y runs up from the bottom edge, so the picture's lower edge lies its height below the
  // cursor.
  const float y = kPageHeightMm - writer.cursor - size.height;
  std::visit(
      [&](const auto& image) {
        writer.document->add_image(current_layer(writer), image, x * kPointsPerMm, y * kPointsPerMm,
                                   size.width * kPointsPerMm, size.height * kPointsPerMm, picture->orientation);
      },
      picture->content);
  writer.cursor += size.height + kImageSpaceBelowMm;
  return true;
}

}  // namespace pennaro::pdf
