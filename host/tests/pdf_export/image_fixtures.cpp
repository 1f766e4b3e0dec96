/*
 * Encodes raw 8-bit samples into PNG, JPEG and 24-bit BMP bytes held in memory, so tests can give
 * the decoders real files. PNG goes through libpng's simplified API in two passes, JPEG through
 * libjpeg writing into a malloc'd buffer that is copied out and freed, and BMP is built by hand.
 * Each function reads `samples` as rows from the top and expects at least w * h * channels bytes.
 */
#include "image_fixtures.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace pennaro::pdf::testing {

std::vector<std::uint8_t> encode_png(int w, int h, int channels, std::span<const std::uint8_t> samples) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(w);
  png.height = static_cast<png_uint_32>(h);
  // Any channel count other than 1 or 4 is written as RGB.
  png.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer this pass only reports the needed size in `size`. Row stride 0 lets libpng
  // use width times channels, and the 0 after `size` keeps 8-bit samples as they are.
  if (png_image_write_to_memory(&png, nullptr, &size, 0, samples.data(), 0, nullptr) == 0) {
    throw std::runtime_error("png size");
  }
  std::vector<std::uint8_t> out(size);
  if (png_image_write_to_memory(&png, out.data(), &size, 0, samples.data(), 0, nullptr) == 0) {
    throw std::runtime_error("png write");
  }
  // Keeps only the bytes actually written, which can be fewer than the first pass reported.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> encode_jpeg(int w, int h, int components, std::span<const std::uint8_t> samples,
                                      const JpegOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The input colour space must be set before jpeg_set_defaults, because the defaults are chosen
  // from it.
  jpeg_set_defaults(&cinfo);
  // TRUE forces baseline-compatible quantisation tables.
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&cinfo);
  // Set after jpeg_set_defaults, which would otherwise reset it.
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg accepts extra markers only after jpeg_start_compress and before the first scanline.
  if (options.orientation != 0) {
    // "Exif", a little-endian TIFF header, one directory holding the orientation.
    std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                           0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(options.orientation), 0, 0, 0,
                           0, 0, 0, 0};
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
  }
  // Bytes per source row; for example, 200 pixels of 3 components give 600.
  const std::size_t stride = static_cast<std::size_t>(w) * static_cast<std::size_t>(components);
  while (cinfo.next_scanline < cinfo.image_height) {
    // JSAMPROW is a non-const pointer type, hence the cast. Rows are handed over one at a time, in
    // order.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated `buffer` with malloc, so its bytes are copied out before it is freed.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<std::uint8_t> encode_bmp(int w, int h, std::span<const std::uint8_t> rgb) {
  // BMP rows are padded to a multiple of 4 bytes. For w = 5: 15 + 3 = 18, rounded down to 16,
  // which leaves one pad byte.
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) / 4 * 4;
  const std::uint32_t data = stride * static_cast<std::uint32_t>(h);
  std::vector<std::uint8_t> out;
  const auto u16 = [&](std::uint32_t v) { out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.insert(out.end(), {'B', 'M'});
  // 54 is the 14-byte file header (the magic plus three 32-bit fields) plus the 40-byte info
  // header written next. The first field is the total file size.
  u32(54 + data), u32(0), u32(54);
  // A positive height means the rows are stored bottom-up: one plane at 24 bits per pixel.
  u32(40), u32(static_cast<std::uint32_t>(w)), u32(static_cast<std::uint32_t>(h)), u16(1), u16(24);
  // Compression 0, the pixel data size, and then zero colour counts.
  u32(0), u32(data), u32(2835), u32(2835), u32(0), u32(0);
  // Starts from the last source row, so the file's first stored row is the picture's bottom. Each
  // pixel is written blue, green, red.
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
    for (int x = 0; x < w; ++x) out.insert(out.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    out.resize(out.size() + (stride - static_cast<std::uint32_t>(w) * 3), 0);
  }
  return out;
}

}  // namespace pennaro::pdf::testing
