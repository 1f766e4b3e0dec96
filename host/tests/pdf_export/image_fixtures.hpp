// Pictures encoded in memory by the formats' own libraries, for the image tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pennaro::pdf::testing {

// 8-bit samples, rows from the top; `channels` 1 (grey), 3 (RGB) or 4 (RGBA).
std::vector<std::uint8_t> encode_png(int w, int h, int channels, std::span<const std::uint8_t> samples);

struct JpegOptions {
  bool progressive = false;
  int orientation = 0;  // 0: no EXIF block
  int quality = 90;
  bool arithmetic = false;  // arithmetic coding, which PDF readers do not decode
};
// `components` 1 (grey), 3 (RGB, stored as YCbCr) or 4 (CMYK as given, with Adobe's marker).
std::vector<std::uint8_t> encode_jpeg(int w, int h, int components, std::span<const std::uint8_t> samples,
                                      const JpegOptions& options = {});

// 24-bit, bottom-up, from RGB samples.
std::vector<std::uint8_t> encode_bmp(int w, int h, std::span<const std::uint8_t> rgb);

}  // namespace pennaro::pdf::testing
