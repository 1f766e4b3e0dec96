// PNG through libpng's simplified reader, which reports every error by its result.
#include "pdf_export/image_decoders.hpp"

#include <png.h>

namespace pennaro::pdf::decoders {

std::optional<RgbImage> decode_png(std::span<const std::uint8_t> bytes, std::size_t limit) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // The decoded rows, then the RGB pixels and alpha made from them.
  if (!within_limit(png.width, png.height, alpha ? 8 : 3, limit)) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<std::uint8_t> samples(PNG_IMAGE_SIZE(png));
  // Frees what the reader holds, whatever the outcome.
  if (png_image_finish_read(&png, nullptr, samples.data(), 0, nullptr) == 0) return std::nullopt;
  if (alpha) return from_rgba(png.width, png.height, samples.data());
  return RgbImage{png.width, png.height, std::move(samples), {}};
}

}  // namespace pennaro::pdf::decoders
