// Pictures recognised by their content alone (PNG, JPEG, GIF, WebP, BMP),
// decoded to 8-bit RGB with any alpha dropped.
#pragma once

#include "pdf_export/pdf_document.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pennaro::pdf {

inline constexpr std::size_t kDecoderMemoryLimit = 536870912;  // 512 MiB

enum class ImageFormat { png, jpeg, gif, webp, bmp };

std::optional<ImageFormat> sniff_image_format(std::span<const std::uint8_t> bytes);

// Nothing for unrecognised or damaged content, and, before any decoding, for a
// picture whose decoded samples would take more than `memory_limit` bytes.
std::optional<RgbImage> decode_image(std::span<const std::uint8_t> bytes,
                                     std::size_t memory_limit = kDecoderMemoryLimit);

}  // namespace pennaro::pdf
