#include "pdf_export/place_image.hpp"

#include "pdf_export/file_bytes.hpp"
#include "pdf_export/image_decode.hpp"
#include "pdf_export/image_path.hpp"

namespace pennaro::pdf {

ImageSize fit_image(std::uint32_t width_px, std::uint32_t height_px, float indent) {
  const float avail = kTextWidthMm - indent;
  const float aspect = static_cast<float>(width_px) / static_cast<float>(height_px);
  const float hfit = avail / aspect;
  if (hfit > kImageMaxHeightMm) return {kImageMaxHeightMm * aspect, kImageMaxHeightMm};
  return {avail, hfit};
}

bool place_image(PdfWriter& writer, std::string_view source, const std::optional<std::string>& image_folder,
                 float indent, const FetchLimits& limits) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      is_remote_source(source) ? fetch_remote_bytes(std::string(source), limits)
                               : read_file_bytes(local_image_path(source, image_folder));
  if (!bytes) return false;
  const std::optional<RgbImage> image = decode_image(*bytes);
  if (!image) return false;

  const ImageSize size = fit_image(image->width, image->height, indent);
  if (writer.cursor + size.height + kImageSpaceBelowMm > kBottomLimitMm) new_page(writer);
  const float x = kLeftEdgeMm + indent;
  const float y = kPageHeightMm - writer.cursor - size.height;
  writer.document->add_image(current_layer(writer), *image, x * kPointsPerMm, y * kPointsPerMm,
                             size.width * kPointsPerMm, size.height * kPointsPerMm);
  writer.cursor += size.height + kImageSpaceBelowMm;
  return true;
}

}  // namespace pennaro::pdf
