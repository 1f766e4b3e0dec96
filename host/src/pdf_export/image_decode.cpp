#include "pdf_export/image_decode.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>

namespace pennaro::pdf {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t offset, const char* signature) {
  const std::size_t length = std::strlen(signature);
  return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, signature, length) == 0;
}

bool within_limit(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel, std::size_t limit) {
  return width > 0 && height > 0 && width * height * bytes_per_pixel <= limit;
}

// The first frame of an animation, composed on its canvas, alpha dropped.
std::optional<RgbImage> decode_animated_webp(std::span<const std::uint8_t> bytes, std::size_t limit,
                                             const WebPBitstreamFeatures& features) {
  // The canvas is decoded as RGBA: four bytes per pixel.
  if (!within_limit(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height), 4,
                    limit)) {
    return std::nullopt;
  }
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return std::nullopt;
  options.color_mode = MODE_RGBA;
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return std::nullopt;
  std::optional<RgbImage> image;
  WebPAnimInfo info;
  std::uint8_t* rgba = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetInfo(decoder, &info) != 0 && WebPAnimDecoderGetNext(decoder, &rgba, &timestamp) != 0) {
    image = RgbImage{info.canvas_width, info.canvas_height, {}};
    const std::size_t pixels = static_cast<std::size_t>(info.canvas_width) * info.canvas_height;
    image->pixels.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&image->pixels[i * 3], &rgba[i * 4], 3);
  }
  WebPAnimDecoderDelete(decoder);
  return image;
}

std::optional<RgbImage> decode_webp(std::span<const std::uint8_t> bytes, std::size_t limit) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.has_animation) return decode_animated_webp(bytes, limit, features);
  const std::uint64_t per_pixel = features.has_alpha ? 4 : 3;
  if (!within_limit(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height),
                    per_pixel, limit)) {
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  std::uint8_t* rgb = WebPDecodeRGB(bytes.data(), bytes.size(), &width, &height);
  if (rgb == nullptr) return std::nullopt;
  RgbImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  image.pixels.assign(rgb, rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  WebPFree(rgb);
  return image;
}

std::optional<RgbImage> decode_with_stb(std::span<const std::uint8_t> bytes, std::size_t limit) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) return std::nullopt;
  const std::uint64_t sample_bytes = stbi_is_16_bit_from_memory(data, length) != 0 ? 2 : 1;
  const std::uint64_t per_pixel = static_cast<std::uint64_t>(std::max(channels, 3)) * sample_bytes;
  if (!within_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), per_pixel, limit)) {
    return std::nullopt;
  }
  // Three channels asked for: grey is spread, alpha dropped, 16-bit samples reduced; a GIF gives its first frame.
  stbi_uc* rgb = stbi_load_from_memory(data, length, &width, &height, &channels, 3);
  if (rgb == nullptr) return std::nullopt;
  RgbImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  image.pixels.assign(rgb, rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  stbi_image_free(rgb);
  return image;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (starts_with(bytes, 0, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (starts_with(bytes, 0, "GIF87a") || starts_with(bytes, 0, "GIF89a")) return ImageFormat::gif;
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return ImageFormat::webp;
  if (starts_with(bytes, 0, "BM")) return ImageFormat::bmp;
  return std::nullopt;
}

std::optional<RgbImage> decode_image(std::span<const std::uint8_t> bytes, std::size_t memory_limit) {
  const std::optional<ImageFormat> format = sniff_image_format(bytes);
  if (!format) return std::nullopt;
  if (*format == ImageFormat::webp) return decode_webp(bytes, memory_limit);
  return decode_with_stb(bytes, memory_limit);
}

}  // namespace pennaro::pdf
