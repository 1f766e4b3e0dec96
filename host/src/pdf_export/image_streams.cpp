/*
 * Builds the PDF image streams. RGB pixels and alpha are deflated with a PNG predictor chosen row
 * by row, and a JPEG's bytes are passed through as DCTDecode with the colour parameters its header
 * calls for. image_fingerprint hashes two byte spans into two 64-bit words. image_matrix writes
 * the six numbers that map the unit image square onto a rectangle, turned by the EXIF orientation.
 */
#include "pdf_export/image_streams.hpp"

#include "pdf_export/pdf_syntax.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <functional>
#include <string_view>

namespace pennaro::pdf {
namespace {

// The PNG Paeth predictor; ties go to a, then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so
// c is returned.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The predicted byte of filter `type` (1 to 4) from the left, upper and upper-left samples.
std::uint8_t predicted(int type, int left, int up, int corner) {
  switch (type) {
    case 1: return static_cast<std::uint8_t>(left);
    case 2: return static_cast<std::uint8_t>(up);
    case 3: return static_cast<std::uint8_t>((left + up) / 2);
    case 4: return paeth(left, up, corner);
    default: return 0;
  }
}

// A residue is wrapped to a signed byte, so 250 counts as -6 and costs 6. Values near zero either
// way are cheap.
int magnitude(int residue) { return std::abs(static_cast<int>(static_cast<std::int8_t>(residue))); }

// One row led by the filter type whose output, read as signed bytes, sums smallest (the usual choice).
void predict_row(const std::uint8_t* row, const std::uint8_t* above, std::size_t stride, int bpp,
                 std::uint8_t* target) {
  // cost[0] is for filter 0, the raw bytes.
  std::uint64_t cost[5] = {};
  for (std::size_t i = 0; i < stride; ++i) {
    const int x = row[i];
    // Left of the first pixel, and above the first row, samples count as 0, as PNG defines.
    const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
    const int up = above != nullptr ? above[i] : 0;
    const int corner = above != nullptr && i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
    cost[0] += static_cast<std::uint64_t>(magnitude(x));
    cost[1] += static_cast<std::uint64_t>(magnitude(x - left));
    cost[2] += static_cast<std::uint64_t>(magnitude(x - up));
    cost[3] += static_cast<std::uint64_t>(magnitude(x - (left + up) / 2));
    cost[4] += static_cast<std::uint64_t>(magnitude(x - paeth(left, up, corner)));
  }
  // Ties keep the lower type, so filter 0 wins an even count.
  int best = 0;
  for (int type = 1; type < 5; ++type) {
    if (cost[type] < cost[best]) best = type;
  }
  target[0] = static_cast<std::uint8_t>(best);
  for (std::size_t i = 0; i < stride; ++i) {
    const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
    const int up = above != nullptr ? above[i] : 0;
    const int corner = above != nullptr && i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
    // The subtraction wraps modulo 256; a reader undoes it by adding the same prediction.
    target[i + 1] = static_cast<std::uint8_t>(row[i] - predicted(best, left, up, corner));
  }
}

// The predicted rows compressed as they are made, so that no second copy of the picture is held.
std::vector<std::uint8_t> deflate_predicted(std::span<const std::uint8_t> samples, std::uint32_t width,
                                            std::uint32_t height, int channels) {
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  z_stream zs{};
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("compression of a PDF stream failed");
  std::vector<std::uint8_t> row(stride + 1);
  // Output starts at an eighth of the input, never below 4096 bytes, and doubles whenever it
  // fills.
  std::vector<std::uint8_t> out(std::max<std::size_t>(4096, samples.size() / 8));
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  // The extra pass at y == height feeds no row; it only finishes the stream.
  for (std::size_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    if (!last) {
      const std::uint8_t* current = samples.data() + y * stride;
      // The row above is the unfiltered sample row, because predictions use raw samples.
      predict_row(current, y > 0 ? current - stride : nullptr, stride, channels, row.data());
      zs.next_in = row.data();
      zs.avail_in = static_cast<uInt>(row.size());
    }
    for (;;) {
      // Room is made before every call, so deflate never sees a full buffer.
      if (zs.avail_out == 0) {
        const std::size_t used = out.size();
        out.resize(used * 2);
        zs.next_out = out.data() + used;
        zs.avail_out = static_cast<uInt>(out.size() - used);
      }
      const int result = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_END) break;
      // Z_BUF_ERROR only means no progress was possible, so the loop goes on with more room.
      if (result != Z_OK && result != Z_BUF_ERROR) {
        deflateEnd(&zs);
        throw std::runtime_error("compression of a PDF stream failed");
      }
      // A row is done once all its bytes are taken; the last pass loops until Z_STREAM_END.
      if (!last && zs.avail_in == 0) break;
    }
  }
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string_view jpeg_colour_space(int components) {
  if (components == 1) return "/DeviceGray";
  if (components == 4) return "/DeviceCMYK";
  return "/DeviceRGB";
}

}  // namespace

ImageStream rgb_image_stream(const RgbImage& image) {
  ImageStream stream;
  // Predictor 15 tells the reader that each row begins with its own filter byte, over Columns
  // samples of 3 colours.
  stream.dictionary = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15"
                      " /Colors 3 /BitsPerComponent 8 /Columns " +
                      std::to_string(image.width) + " >>";
  stream.data = deflate_predicted(image.pixels, image.width, image.height, 3);
  // An empty alpha means no soft mask stream is made.
  if (!image.alpha.empty()) {
    stream.deflated_alpha = deflate_predicted(image.alpha, image.width, image.height, 1);
  }
  return stream;
}

// The dictionary for the deflated alpha made in rgb_image_stream: one grey channel, with the same
// predictor.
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
  // Decode [1 0 ...] inverts all four components of CMYK stored inverted.
  if (image.components == 4 && image.inverted_cmyk) stream.dictionary += " /Decode [1 0 1 0 1 0 1 0]";
  stream.data = image.bytes;
  return stream;
}

void image_fingerprint(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                       std::uint64_t (&fingerprint)[2]) {
  // FNV-1a over both spans in turn. The second word combines std::hash of each span as h1*31 + h2.
  std::uint64_t fnv = 14695981039346656037ull;
  for (std::uint8_t b : first) fnv = (fnv ^ b) * 1099511628211ull;
  for (std::uint8_t b : second) fnv = (fnv ^ b) * 1099511628211ull;
  const std::hash<std::string_view> hash;
  fingerprint[0] = fnv;
  fingerprint[1] = hash({reinterpret_cast<const char*>(first.data()), first.size()}) * 31 +
                   hash({reinterpret_cast<const char*>(second.data()), second.size()});
}

// A PDF matrix [a b c d e f] takes (s, t) to (a·s + c·t + e, b·s + d·t + f). Orientation 1 gives
// [width 0 0 height x y].
std::string image_matrix(float x, float y, float width, float height, ImageOrientation orientation) {
  // Image space (s, t) has t upwards from the stored picture's last row; the upright picture fills
  // the rectangle. Orientations 5 to 8 swap the stored rows and columns.
  float m[6];
  switch (orientation) {
    case 2: m[0] = -width, m[1] = 0, m[2] = 0, m[3] = height, m[4] = x + width, m[5] = y; break;
    // Orientation 3 turns the picture half round: (0, 0) lands on (x + width, y + height).
    case 3: m[0] = -width, m[1] = 0, m[2] = 0, m[3] = -height, m[4] = x + width, m[5] = y + height; break;
    case 4: m[0] = width, m[1] = 0, m[2] = 0, m[3] = -height, m[4] = x, m[5] = y + height; break;
    case 5: m[0] = 0, m[1] = -height, m[2] = -width, m[3] = 0, m[4] = x + width, m[5] = y + height; break;
    // (s, t) goes to (x + width·t, y + height − height·s), so the stored bottom-left corner lands
    // at the rectangle's top-left and stored columns run across.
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
