// The decoder of each format, behind decode_image and load_picture.
#pragma once

#include "pdf_export/image_decode.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace pennaro::pdf::decoders {

// True when width × height pixels of `bytes_per_pixel` fit the limit (and neither is 0).
bool within_limit(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel, std::size_t limit);

// Splits RGBA pixels into the RGB pixels and, unless every pixel is opaque, the alpha samples.
RgbImage from_rgba(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);

std::optional<RgbImage> decode_png(std::span<const std::uint8_t> bytes, std::size_t limit);
std::optional<RgbImage> decode_gif(std::span<const std::uint8_t> bytes, std::size_t limit);
std::optional<RgbImage> decode_webp(std::span<const std::uint8_t> bytes, std::size_t limit);
std::optional<RgbImage> decode_bmp(std::span<const std::uint8_t> bytes, std::size_t limit);
// With `keep_stream`, a JPEG the PDF can hold as it is comes back as its bytes, once fully decoded
// at an eighth of its size to prove it sound; otherwise, and always without it, as pixels.
std::optional<Picture> decode_jpeg(std::span<const std::uint8_t> bytes, std::size_t limit, bool keep_stream);

// The orientation (1 to 8) of an APP1 "Exif" segment's first directory; 1 when absent or unreadable.
ImageOrientation exif_orientation(std::span<const std::uint8_t> app1);

}  // namespace pennaro::pdf::decoders
