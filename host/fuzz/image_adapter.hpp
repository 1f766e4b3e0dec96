// The one door through which the fuzzers reach the image decoders, whichever library sits
// behind the public decoding function.
#pragma once

#include "pdf_export/image_decode.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace pennaro::fuzzing {

// Decodes `bytes` under a small memory limit; a picture that comes out must be whole.
inline void decode_picture(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kLimit = 64u * 1024u * 1024u;
  std::optional<pdf::RgbImage> image = pdf::decode_image(bytes, kLimit);
  if (!image) return;
  const std::uint64_t samples = std::uint64_t{image->width} * image->height * 3;
  if (image->width == 0 || image->height == 0 || samples > kLimit || image->pixels.size() != samples) std::abort();
  if (!image->alpha.empty() && image->alpha.size() != samples / 3) std::abort();
  // The PDF's own door: the same bytes, kept as a JPEG stream where they can be.
  if (!pdf::load_picture(bytes, kLimit)) std::abort();
}

}  // namespace pennaro::fuzzing
