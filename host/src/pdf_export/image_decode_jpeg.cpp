// JPEG through libjpeg-turbo. Its errors jump back here (the library is C); its warnings,
// which mean damaged data it would quietly make up, count as errors too, except stray bytes
// between two markers: cameras and editors often leave some, and no sample depends on them.
#include "pdf_export/image_decoders.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace pennaro::pdf::decoders {
namespace {

struct ErrorState {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  int warnings;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorState*>(cinfo->err)->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) ++reinterpret_cast<ErrorState*>(cinfo->err)->warnings;
}

void silent(j_common_ptr) {}

// What one pass over the file found; plain data, so that a jump back leaves nothing to undo.
struct Outcome {
  bool kept_stream = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;
  bool ycc = true;
  bool inverted = false;
  ImageOrientation orientation = 1;
  std::vector<std::uint8_t>* pixels = nullptr;  // filled when decoded at full size
};

ImageOrientation orientation_of(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) {
      const ImageOrientation found = exif_orientation({marker->data, marker->data_length});
      if (found != 1) return found;
    }
  }
  return 1;
}

// CMYK samples (inverted, as Adobe writes them, when `inverted`) to RGB, in place from the row's end.
void cmyk_row_to_rgb(std::uint8_t* row, std::size_t width, bool inverted) {
  for (std::size_t x = 0; x < width; ++x) {
    unsigned c = row[x * 4], m = row[x * 4 + 1], y = row[x * 4 + 2], k = row[x * 4 + 3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    row[x * 3] = static_cast<std::uint8_t>(c * k / 255);
    row[x * 3 + 1] = static_cast<std::uint8_t>(m * k / 255);
    row[x * 3 + 2] = static_cast<std::uint8_t>(y * k / 255);
  }
}

bool read_jpeg(const std::uint8_t* data, std::size_t size, std::size_t limit, bool keep_stream, Outcome* out) {
  jpeg_decompress_struct cinfo;
  ErrorState errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_error;
  errors.manager.emit_message = on_message;
  errors.manager.output_message = silent;
  errors.warnings = 0;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.mem->max_memory_to_use = static_cast<long>(limit);
  const int components = cinfo.num_components;
  // Coefficients of every component (two bytes a sample, kept whole for progressive files) and the pixels.
  if (!within_limit(cinfo.image_width, cinfo.image_height, static_cast<std::uint64_t>(components) * 2 + 4, limit) ||
      (components != 1 && components != 3 && components != 4) || errors.warnings > 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  out->width = cinfo.image_width;
  out->height = cinfo.image_height;
  out->components = components;
  out->ycc = cinfo.jpeg_color_space != JCS_RGB;
  out->inverted = cinfo.saw_Adobe_marker != 0;
  out->orientation = orientation_of(cinfo);
  // Readers decode baseline and progressive Huffman-coded files of 8-bit samples.
  out->kept_stream = keep_stream && !cinfo.arith_code && cinfo.data_precision == 8;
  const bool cmyk = components == 4;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (out->kept_stream) {
    // Every coefficient is still read and checked; only the picture made from them is small.
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
  jpeg_start_decompress(&cinfo);
  const std::size_t row_bytes = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
  if (out->kept_stream) {
    std::uint8_t* row = static_cast<std::uint8_t*>(
        (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, row_bytes));
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[1] = {row};
      jpeg_read_scanlines(&cinfo, rows, 1);
    }
  } else {
    if (cinfo.output_width != out->width || cinfo.output_height != out->height) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    std::vector<std::uint8_t>& pixels = *out->pixels;
    pixels.resize(static_cast<std::size_t>(out->height) * row_bytes);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[1] = {pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * row_bytes};
      jpeg_read_scanlines(&cinfo, rows, 1);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return errors.warnings == 0;
}

}  // namespace

std::optional<Picture> decode_jpeg(std::span<const std::uint8_t> bytes, std::size_t limit, bool keep_stream) {
  std::vector<std::uint8_t> pixels;
  Outcome outcome;
  outcome.pixels = &pixels;
  if (!read_jpeg(bytes.data(), bytes.size(), limit, keep_stream, &outcome)) return std::nullopt;
  if (outcome.kept_stream) {
    JpegImage jpeg{outcome.width, outcome.height, outcome.components, outcome.ycc, outcome.inverted,
                   std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    return Picture{std::move(jpeg), outcome.orientation};
  }
  if (outcome.components == 4) {
    const std::size_t stride = static_cast<std::size_t>(outcome.width) * 4;
    for (std::size_t y = 0; y < outcome.height; ++y) {
      std::uint8_t* row = pixels.data() + y * stride;
      cmyk_row_to_rgb(row, outcome.width, outcome.inverted);
      std::memmove(pixels.data() + y * outcome.width * 3, row, static_cast<std::size_t>(outcome.width) * 3);
    }
    pixels.resize(static_cast<std::size_t>(outcome.width) * outcome.height * 3);
  }
  return Picture{RgbImage{outcome.width, outcome.height, std::move(pixels), {}}, outcome.orientation};
}

ImageOrientation exif_orientation(std::span<const std::uint8_t> app1) {
  // "Exif", two zero bytes, then a TIFF header: byte order, 42, the offset of the first directory.
  if (app1.size() < 14 || std::memcmp(app1.data(), "Exif\0\0", 6) != 0) return 1;
  const std::span<const std::uint8_t> tiff = app1.subspan(6);
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t { return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2); };
  if (u16(2) != 42) return 1;
  const std::uint64_t directory = u32(4);
  if (directory + 2 > tiff.size()) return 1;
  const std::uint32_t entries = u16(static_cast<std::size_t>(directory));
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + 12ull * i;
    if (entry + 12 > tiff.size()) return 1;
    const auto at = static_cast<std::size_t>(entry);
    // Tag 0x0112, type SHORT, one value, held in the entry itself.
    if (u16(at) == 0x0112 && u16(at + 2) == 3 && u32(at + 4) == 1) {
      const std::uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<ImageOrientation>(value) : 1;
    }
  }
  return 1;
}

}  // namespace pennaro::pdf::decoders
