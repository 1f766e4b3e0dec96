// BMP, read here: no maintained library of the system decodes it. Uncompressed files only
// (1, 4, 8, 16, 24 and 32 bits, bit-field masks included); compressed ones are refused. Every
// field is checked and every row must lie inside the file before a pixel is made.
#include "pdf_export/image_decoders.hpp"

#include <bit>
#include <cstring>

namespace pennaro::pdf::decoders {
namespace {

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// One channel's mask: a run of contiguous bits, read out and stretched to 8 bits.
struct Mask {
  std::uint32_t bits = 0;
  int shift = 0;
  int width = 0;

  static std::optional<Mask> of(std::uint32_t bits) {
    if (bits == 0) return Mask{};
    Mask mask{bits, std::countr_zero(bits), 0};
    mask.width = std::popcount(bits);
    if (mask.width < 32 && (bits >> mask.shift) != (1u << mask.width) - 1) return std::nullopt;  // not contiguous
    return mask;
  }
  std::uint8_t read(std::uint32_t value) const {
    if (width == 0) return 0;
    const std::uint64_t raw = (value & bits) >> shift;
    const std::uint64_t top = (std::uint64_t{1} << width) - 1;
    return static_cast<std::uint8_t>((raw * 255 + top / 2) / top);
  }
};

}  // namespace

std::optional<RgbImage> decode_bmp(std::span<const std::uint8_t> b, std::size_t limit) {
  if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const std::uint64_t pixel_offset = u32(b, 10);
  const std::uint32_t header = u32(b, 14);
  const bool core = header == 12;
  if (!core && header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return std::nullopt;
  if (b.size() < 14 + static_cast<std::uint64_t>(header)) return std::nullopt;

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t depth = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colours_used = 0;
  if (core) {
    width = u16(b, 18);
    height = u16(b, 20);
    planes = u16(b, 22);
    depth = u16(b, 24);
  } else {
    width = static_cast<std::int32_t>(u32(b, 18));
    height = static_cast<std::int32_t>(u32(b, 22));
    planes = u16(b, 26);
    depth = u16(b, 28);
    compression = u32(b, 30);
    colours_used = u32(b, 46);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (planes != 1 || width <= 0 || height <= 0) return std::nullopt;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return std::nullopt;
  if (core && depth > 8 && depth != 24) return std::nullopt;
  const bool fields = compression == kBitFields || compression == kAlphaBitFields;
  if (compression != kRgb && !(fields && (depth == 16 || depth == 32))) return std::nullopt;
  // The RGBA rows, then the RGB pixels and alpha made from them.
  if (!within_limit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 8, limit)) {
    return std::nullopt;
  }

  // Masks: in the header from 52 bytes on, else right after a 40-byte header.
  std::size_t after_header = 14 + header;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (fields) {
    const std::size_t count = compression == kAlphaBitFields ? 4 : 3;
    std::size_t at = 14 + 40;
    if (header == 40) {
      if (b.size() < after_header + count * 4) return std::nullopt;
      after_header += count * 4;
    }
    for (std::size_t i = 0; i < count; ++i) masks[i] = u32(b, at + i * 4);
    if (header >= 56) masks[3] = u32(b, 14 + 52);
  } else if (depth == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (depth == 32) {
    masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;  // the fourth byte is unused
  }
  Mask channel[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<Mask> mask = Mask::of(masks[i]);
    if (!mask) return std::nullopt;
    channel[i] = *mask;
  }
  if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0 ||
      ((masks[0] | masks[1] | masks[2]) & masks[3]) != 0) {
    return std::nullopt;
  }

  // The palette of 1, 4 and 8-bit files: 4 bytes an entry (3 in the old core header).
  const std::size_t entry = core ? 3 : 4;
  std::uint64_t palette_size = 0;
  if (depth <= 8) {
    const std::uint64_t most = std::uint64_t{1} << depth;
    if (colours_used > most) return std::nullopt;
    palette_size = colours_used == 0 ? most : colours_used;
    if (after_header + palette_size * entry > b.size() || after_header + palette_size * entry > pixel_offset) {
      return std::nullopt;
    }
  } else if (colours_used > 256) {
    return std::nullopt;
  }

  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
  if (pixel_offset < after_header || pixel_offset > b.size() ||
      stride * static_cast<std::uint64_t>(height) > b.size() - pixel_offset) {
    return std::nullopt;  // a header that claims rows the file does not hold
  }

  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint32_t stored = top_down ? y : h - 1 - y;
    const std::uint8_t* row = b.data() + pixel_offset + stored * stride;
    std::uint8_t* out = &rgba[static_cast<std::size_t>(y) * w * 4];
    for (std::uint32_t x = 0; x < w; ++x, out += 4) {
      if (depth <= 8) {
        const std::uint32_t per_byte = 8 / depth;
        const std::uint32_t shift = 8 - depth * (x % per_byte + 1);
        const std::uint32_t index = (row[x / per_byte] >> shift) & ((1u << depth) - 1);
        out[3] = 255;
        if (index < palette_size) {
          const std::uint8_t* colour = b.data() + after_header + index * entry;
          out[0] = colour[2], out[1] = colour[1], out[2] = colour[0];
        }  // an index past the palette stays black
      } else if (depth == 24) {
        out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3], out[3] = 255;
      } else {
        const std::uint32_t value = depth == 16 ? u16({row, stride}, x * 2) : u32({row, stride}, x * 4);
        for (int i = 0; i < 3; ++i) out[i] = channel[i].read(value);
        out[3] = channel[3].width > 0 ? channel[3].read(value) : 255;
        any_alpha = any_alpha || out[3] != 0;
      }
    }
  }
  // A mask of alpha whose samples are all zero is a writer's slip: the picture is opaque.
  if (channel[3].width > 0 && !any_alpha) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  }
  return from_rgba(w, h, rgba.data());
}

}  // namespace pennaro::pdf::decoders
