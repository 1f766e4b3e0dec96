#include "pdf_export/image_streams.hpp"

#include "pdf_export/pdf_syntax.hpp"

#include <cstdlib>
#include <functional>
#include <string_view>

namespace pennaro::pdf {
namespace {

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The predicted byte of filter `type` for the sample at `i` of a row.
std::uint8_t predicted(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t i, int bpp) {
  const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
  const int up = above != nullptr ? above[i] : 0;
  const int corner = above != nullptr && i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
  switch (type) {
    case 1: return static_cast<std::uint8_t>(left);
    case 2: return static_cast<std::uint8_t>(up);
    case 3: return static_cast<std::uint8_t>((left + up) / 2);
    case 4: return paeth(left, up, corner);
    default: return 0;
  }
}

std::string_view jpeg_colour_space(int components) {
  if (components == 1) return "/DeviceGray";
  if (components == 4) return "/DeviceCMYK";
  return "/DeviceRGB";
}

}  // namespace

std::vector<std::uint8_t> png_predicted_rows(std::span<const std::uint8_t> samples, std::uint32_t width,
                                             std::uint32_t height, int channels) {
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(height) * (stride + 1));
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = samples.data() + y * stride;
    const std::uint8_t* above = y > 0 ? row - stride : nullptr;
    // The usual choice: the filter whose output, read as signed bytes, sums smallest.
    std::uint64_t cost[5] = {};
    for (std::size_t i = 0; i < stride; ++i) {
      for (int type = 0; type < 5; ++type) {
        const auto residue = static_cast<std::int8_t>(row[i] - predicted(type, row, above, i, channels));
        cost[type] += static_cast<std::uint64_t>(std::abs(static_cast<int>(residue)));
      }
    }
    int best = 0;
    for (int type = 1; type < 5; ++type) {
      if (cost[type] < cost[best]) best = type;
    }
    std::uint8_t* target = out.data() + y * (stride + 1);
    target[0] = static_cast<std::uint8_t>(best);
    for (std::size_t i = 0; i < stride; ++i) {
      target[i + 1] = static_cast<std::uint8_t>(row[i] - predicted(best, row, above, i, channels));
    }
  }
  return out;
}

ImageStream rgb_image_stream(const RgbImage& image) {
  ImageStream stream;
  stream.dictionary = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15"
                      " /Colors 3 /BitsPerComponent 8 /Columns " +
                      std::to_string(image.width) + " >>";
  stream.data = deflate_bytes(png_predicted_rows(image.pixels, image.width, image.height, 3));
  if (!image.alpha.empty()) {
    stream.deflated_alpha = deflate_bytes(png_predicted_rows(image.alpha, image.width, image.height, 1));
  }
  return stream;
}

std::string soft_mask_dictionary(std::uint32_t width) {
  return "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15"
         " /Colors 1 /BitsPerComponent 8 /Columns " +
         std::to_string(width) + " >>";
}

ImageStream jpeg_image_stream(const JpegImage& image) {
  ImageStream stream;
  stream.dictionary = "/ColorSpace " + std::string(jpeg_colour_space(image.components)) +
                      " /BitsPerComponent 8 /Filter /DCTDecode";
  // Three components stored as RGB, with no Adobe marker to say so, are not to be converted from YCbCr.
  if (image.components == 3 && !image.ycc) stream.dictionary += " /DecodeParms << /ColorTransform 0 >>";
  if (image.components == 4 && image.inverted_cmyk) stream.dictionary += " /Decode [1 0 1 0 1 0 1 0]";
  stream.data = image.bytes;
  return stream;
}

void image_fingerprint(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                       std::uint64_t (&fingerprint)[2]) {
  std::uint64_t fnv = 14695981039346656037ull;
  for (std::uint8_t b : first) fnv = (fnv ^ b) * 1099511628211ull;
  for (std::uint8_t b : second) fnv = (fnv ^ b) * 1099511628211ull;
  const std::hash<std::string_view> hash;
  fingerprint[0] = fnv;
  fingerprint[1] = hash({reinterpret_cast<const char*>(first.data()), first.size()}) * 31 +
                   hash({reinterpret_cast<const char*>(second.data()), second.size()});
}

std::string image_matrix(float x, float y, float width, float height, ImageOrientation orientation) {
  // Image space (s, t) has t upwards from the stored picture's last row; the upright picture fills
  // the rectangle. Orientations 5 to 8 swap the stored rows and columns.
  float m[6];
  switch (orientation) {
    case 2: m[0] = -width, m[1] = 0, m[2] = 0, m[3] = height, m[4] = x + width, m[5] = y; break;
    case 3: m[0] = -width, m[1] = 0, m[2] = 0, m[3] = -height, m[4] = x + width, m[5] = y + height; break;
    case 4: m[0] = width, m[1] = 0, m[2] = 0, m[3] = -height, m[4] = x, m[5] = y + height; break;
    case 5: m[0] = 0, m[1] = -height, m[2] = -width, m[3] = 0, m[4] = x + width, m[5] = y + height; break;
    case 6: m[0] = 0, m[1] = -height, m[2] = width, m[3] = 0, m[4] = x, m[5] = y + height; break;
    case 7: m[0] = 0, m[1] = height, m[2] = width, m[3] = 0, m[4] = x, m[5] = y; break;
    case 8: m[0] = 0, m[1] = height, m[2] = -width, m[3] = 0, m[4] = x + width, m[5] = y; break;
    default: m[0] = width, m[1] = 0, m[2] = 0, m[3] = height, m[4] = x, m[5] = y; break;
  }
  std::string out;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out += ' ';
    out += format_number(m[i]);
  }
  return out;
}

}  // namespace pennaro::pdf
