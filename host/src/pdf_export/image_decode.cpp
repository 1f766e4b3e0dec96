/*
 * Identifies an image's format by its leading bytes and decodes it into 8-bit RGB pixels, with a
 * separate alpha plane only when some pixel is not fully opaque. Every decoder is handed a memory
 * limit and returns nothing when the image would pass it. decode picks the decoder from
 * sniff_image_format and wraps PNG, GIF, WebP and BMP results as Pictures with orientation 1,
 * while the JPEG decoder builds its own Picture. decode_image passes false for keep_jpeg and takes
 * the RgbImage out of the result; load_picture passes true and returns the Picture as it comes.
 * WebP decoding, including the first frame of an animation, is done here through libwebp.
 */
#include "pdf_export/image_decode.hpp"

#include "pdf_export/image_decoders.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

namespace pennaro::pdf {
namespace decoders {

// Zero sizes fail. Example: 1000 by 1000 with limit 4,000,000 gives 1,000,000 pixels; at 3 bytes
// each that is 3,000,000 and passes, at 8 bytes it is 8,000,000 and fails.
bool within_limit(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel, std::size_t limit) {
  // Each factor is below 2^32, so the products cannot wrap before the comparison.
  if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return false;
  const std::uint64_t pixels = width * height;
  return pixels <= limit && pixels * bytes_per_pixel <= limit;
}

// Copies the first three bytes of each four and tracks opacity; the alpha plane is filled only if
// some pixel's alpha is below 255, so alpha values 255 and 128 keep the plane {255, 128}.
RgbImage from_rgba(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  RgbImage image{width, height, std::vector<std::uint8_t>(pixels * 3), {}};
  bool opaque = true;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::memcpy(&image.pixels[i * 3], &rgba[i * 4], 3);
    opaque = opaque && rgba[i * 4 + 3] == 255;
  }
  if (!opaque) {
    image.alpha.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) image.alpha[i] = rgba[i * 4 + 3];
  }
  return image;
}

namespace {

// The first frame of an animation, composed on its canvas.
std::optional<RgbImage> decode_animated_webp(std::span<const std::uint8_t> bytes, std::size_t limit,
                                             const WebPBitstreamFeatures& features) {
  // The canvas is decoded as RGBA, then split: seven bytes per pixel at most.
  if (!within_limit(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height), 8,
                    limit)) {
    return std::nullopt;
  }
  // The size is checked twice: once from the bitstream features and again from the canvas size the
  // decoder reports.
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
  if (WebPAnimDecoderGetInfo(decoder, &info) != 0 &&
      within_limit(info.canvas_width, info.canvas_height, 8, limit) &&
      WebPAnimDecoderGetNext(decoder, &rgba, &timestamp) != 0) {
    // The frame buffer belongs to the decoder, so it is copied here before the decoder is deleted
    // below; the delete runs on every path after a decoder is made.
    image = from_rgba(info.canvas_width, info.canvas_height, rgba);
  }
  WebPAnimDecoderDelete(decoder);
  return image;
}

}  // namespace

std::optional<RgbImage> decode_webp(std::span<const std::uint8_t> bytes, std::size_t limit) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.has_animation) return decode_animated_webp(bytes, limit, features);
  const auto width = static_cast<std::uint64_t>(features.width);
  const auto height = static_cast<std::uint64_t>(features.height);
  // Images with alpha are checked at 8 bytes per pixel, images without at 3, matching the RGBA and
  // RGB decodes that follow.
  if (!within_limit(width, height, features.has_alpha ? 8 : 3, limit)) return std::nullopt;
  int w = 0;
  int h = 0;
  if (features.has_alpha) {
    std::uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
    if (rgba == nullptr) return std::nullopt;
    RgbImage image = from_rgba(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), rgba);
    WebPFree(rgba);
    return image;
  }
  std::uint8_t* rgb = WebPDecodeRGB(bytes.data(), bytes.size(), &w, &h);
  if (rgb == nullptr) return std::nullopt;
  RgbImage image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}, {}};
  // The RGB buffer holds w times h times 3 bytes; it is copied out and then freed with WebPFree.
  image.pixels.assign(rgb, rgb + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  WebPFree(rgb);
  return image;
}

}  // namespace decoders

namespace {

// The length check comes before memcmp, so a short input simply fails to match; offset lets the
// WebP tag be compared at byte 8.
bool starts_with(std::span<const std::uint8_t> bytes, std::size_t offset, const char* signature) {
  const std::size_t length = std::strlen(signature);
  return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, signature, length) == 0;
}

std::optional<Picture> as_picture(std::optional<RgbImage> image) {
  if (!image) return std::nullopt;
  return Picture{std::move(*image), 1};
}

// An unknown format gives nothing; the return after the switch covers values outside the
// enumerators.
std::optional<Picture> decode(std::span<const std::uint8_t> bytes, std::size_t limit, bool keep_jpeg) {
  const std::optional<ImageFormat> format = sniff_image_format(bytes);
  if (!format) return std::nullopt;
  switch (*format) {
    case ImageFormat::png: return as_picture(decoders::decode_png(bytes, limit));
    case ImageFormat::jpeg: return decoders::decode_jpeg(bytes, limit, keep_jpeg);
    case ImageFormat::gif: return as_picture(decoders::decode_gif(bytes, limit));
    case ImageFormat::webp: return as_picture(decoders::decode_webp(bytes, limit));
    case ImageFormat::bmp: return as_picture(decoders::decode_bmp(bytes, limit));
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t Picture::stored_width() const {
  return std::visit([](const auto& image) { return image.width; }, content);
}

std::uint32_t Picture::stored_height() const {
  return std::visit([](const auto& image) { return image.height; }, content);
}

// Orientations of 5 and above swap the sides: a picture stored 400 wide and 300 high with
// orientation 6 is 300 wide upright.
std::uint32_t Picture::upright_width() const { return orientation >= 5 ? stored_height() : stored_width(); }
std::uint32_t Picture::upright_height() const { return orientation >= 5 ? stored_width() : stored_height(); }

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, 0, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (starts_with(bytes, 0, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (starts_with(bytes, 0, "GIF87a") || starts_with(bytes, 0, "GIF89a")) return ImageFormat::gif;
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return ImageFormat::webp;
  if (starts_with(bytes, 0, "BM")) return ImageFormat::bmp;
  return std::nullopt;
}

std::optional<RgbImage> decode_image(std::span<const std::uint8_t> bytes, std::size_t memory_limit) {
  std::optional<Picture> picture = decode(bytes, memory_limit, false);
  if (!picture) return std::nullopt;
  return std::get<RgbImage>(std::move(picture->content));
}

std::optional<Picture> load_picture(std::span<const std::uint8_t> bytes, std::size_t memory_limit) {
  return decode(bytes, memory_limit, true);
}

}  // namespace pennaro::pdf
