// Pictures recognised by their content alone (PNG, JPEG, GIF, WebP, BMP), each
// decoded by its format's own library (BMP by a small reader of ours), to 8-bit
// RGB with its alpha kept apart. Every decoder is bounded by a memory limit
// checked against the declared size before any pixel is decoded; damaged data,
// even data a library would only warn about, gives nothing.
#pragma once

#include "pdf_export/pdf_document.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace pennaro::pdf {

inline constexpr std::size_t kDecoderMemoryLimit = 536870912;  // 512 MiB

enum class ImageFormat { png, jpeg, gif, webp, bmp };

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes);

// Nothing for unrecognised or damaged content, and, before any decoding, for a
// picture whose decoded samples would take more than `memory_limit` bytes.
std::optional<RgbImage> decode_image(std::span<const std::uint8_t> bytes,
                                     std::size_t memory_limit = kDecoderMemoryLimit);

// A picture ready for the PDF: a baseline or progressive JPEG as its own bytes (checked by
// decoding it), anything else as pixels; with the EXIF orientation that stands it upright.
struct Picture {
  std::variant<RgbImage, JpegImage> content;
  ImageOrientation orientation = 1;

  std::uint32_t stored_width() const;
  std::uint32_t stored_height() const;
  // The size once upright: orientations 5 to 8 swap the two.
  std::uint32_t upright_width() const;
  std::uint32_t upright_height() const;
};

std::optional<Picture> load_picture(std::span<const std::uint8_t> bytes,
                                    std::size_t memory_limit = kDecoderMemoryLimit);

}  // namespace pennaro::pdf
