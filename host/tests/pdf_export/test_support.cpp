/*
 * Builds fixture pictures in memory for the PDF tests, makes temporary folders that are removed on
 * destruction, and wraps the export and writer calls so an error text fails the test. PNG, JPEG
 * and BMP go through the shared encoders, WebP through libwebp, and GIF is assembled byte by byte
 * here. All fixtures share one solid-colour pixel helper. The font sources either hide chosen
 * faces or hide them all, and everything else is delegated to system_font_source.
 */
#include "test_support.hpp"

#include "image_fixtures.hpp"
#include "pdf_export/text_layout.hpp"

#include <webp/encode.h>
#include <webp/mux.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace pennaro::pdf::testing {
namespace {

// The buffer gets the colour's bytes once per pixel, so its length is w*h times the colour's
// length; `channels` only sizes the reservation, so callers pass a colour of that many entries.
std::vector<std::uint8_t> solid(int w, int h, int channels, std::initializer_list<std::uint8_t> colour) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(w * h * channels));
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), colour);
  return pixels;
}

// Most significant byte first, as PNG fields are stored: 13 becomes 00 00 00 0D.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

// The folder name ends in a random number, so tests running side by side get separate folders;
// create_directories throws if the folder cannot be made.
TempDir::TempDir() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("pennaro-pdf-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

// The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
// left behind silently.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Binary mode writes the bytes unchanged.
void TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps line endings exactly as given.
void TempDir::write(const std::string& name, const std::string& text) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << text;
}

std::vector<std::uint8_t> png_image(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return encode_png(w, h, 3, solid(w, h, 3, {r, g, b}));
}

std::vector<std::uint8_t> png_rgba_image(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                         std::uint8_t a) {
  return encode_png(w, h, 4, solid(w, h, 4, {r, g, b, a}));
}

std::vector<std::uint8_t> jpeg_image(int w, int h) { return encode_jpeg(w, h, 3, solid(w, h, 3, {30, 120, 200})); }

std::vector<std::uint8_t> bmp_image(int w, int h) { return encode_bmp(w, h, solid(w, h, 3, {10, 200, 10})); }

std::vector<std::uint8_t> gif_image(int w, int h, bool second_frame) {
  // GIF89a, a two-colour global palette, frames of one colour index, LZW minimum code size 2.
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  // Width and height as 16-bit little-endian values, then the packed byte announcing a two-entry
  // global palette, with background index and aspect ratio zero.
  out.insert(out.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                         static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0x80, 0, 0});
  out.insert(out.end(), {0, 0, 0, 255, 255, 0});  // black, yellow
  // Image descriptor at 0,0 covering the whole screen with no local palette, followed by the LZW
  // minimum code size.
  const auto frame = [&](std::uint32_t index) {
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                           static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0, 2});
    // Codes of 3 bits: clear (4), the index for every pixel, clearing before the table grows, then end (5).
    std::vector<std::uint8_t> data;
    // Codes are packed least significant bit first: clear, then index 1, then index 1 give bits 4
    // | 8 | 64 = 0x4C with count 9, so 0x4C is written and one bit stays pending.
    std::uint32_t bits = 0;
    int count = 0;
    const auto emit = [&](std::uint32_t code) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        bits >>= 8;
        count -= 8;
      }
    };
    emit(4);
    for (int i = 0; i < w * h; ++i) {
      emit(index);
      // After a clear only the second code adds a table entry (6), so the table never reaches 8
      // entries, where a decoder would switch to 4-bit codes.
      if (i % 2 == 1) emit(4);  // keeps the code width at 3 bits
    }
    emit(5);
    // Flushes the last partial byte; its unused high bits stay zero.
    if (count > 0) data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    // Data goes out in sub-blocks of at most 255 bytes, each preceded by its length: 300 bytes
    // become 255 and 45.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - at);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    // A zero-length sub-block ends the frame's data.
    out.push_back(0);
  };
  // Index 1 is the palette's yellow, index 0 its black.
  frame(1);
  if (second_frame) frame(0);
  // The GIF trailer byte.
  out.push_back(0x3B);
  return out;
}

std::vector<std::uint8_t> webp_image(int w, int h) {
  const std::vector<std::uint8_t> pixels = solid(w, h, 3, {120, 40, 160});
  std::uint8_t* encoded = nullptr;
  // Lossy encoding at quality 80 with a stride of w*3 bytes; the buffer is allocated by libwebp,
  // so it is copied out before WebPFree releases it.
  const std::size_t size = WebPEncodeRGB(pixels.data(), w, h, w * 3, 80.0f, &encoded);
  std::vector<std::uint8_t> out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

std::vector<std::uint8_t> animated_webp_image(int w, int h) {
  // Frames are lossless so their colours stay exact, and each one starts 100 ms after the
  // previous.
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const std::initializer_list<std::uint8_t> colour : {std::initializer_list<std::uint8_t>{255, 255, 0, 255},
                                                           std::initializer_list<std::uint8_t>{0, 0, 255, 255}}) {
    const std::vector<std::uint8_t> pixels = solid(w, h, 4, colour);
    WebPPicture picture;
    WebPPictureInit(&picture);
    // The picture is stored as ARGB, which lossless encoding requires, and imported from RGBA rows
    // of w*4 bytes.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPPictureImportRGBA(&picture, pixels.data(), w * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame marks the end time, which sets the last frame's duration.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  std::vector<std::uint8_t> out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

// Only the signature and an IHDR chunk of length 13 are written, with no IDAT or IEND, so a reader
// learns the size without any pixels to decode.
std::vector<std::uint8_t> png_header_only(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_u32(out, 13);
  out.insert(out.end(), {'I', 'H', 'D', 'R'});
  put_u32(out, w);
  put_u32(out, h);
  out.insert(out.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  put_u32(out, 0);                         // CRC, not checked before the size test
  return out;
}

// The set is copied into the lambda; every face not listed is looked up again in the system source
// on each call.
FontFileSource without_faces(std::set<FontStyle> missing) {
  return [missing](FontStyle style) -> std::optional<FontFace> {
    if (missing.contains(style)) return std::nullopt;
    return system_font_source()(style);
  };
}

FontFileSource no_faces() {
  return [](FontStyle) -> std::optional<FontFace> { return std::nullopt; };
}

// export_pdf takes `current` before author, date and settings, an order that differs from this
// helper's; ASSERT_FALSE returns only from this helper, so the calling test keeps running unless
// it checks for a fatal failure.
void export_markdown(const std::string& pdf, const std::string& markdown, const ExportSettings& settings,
                     const std::string& author, const std::string& date, const std::optional<std::string>& current) {
  const std::optional<std::string> failure = export_pdf(pdf, markdown, current, author, date, settings);
  ASSERT_FALSE(failure.has_value()) << *failure;
}

// A throwaway writer loads the fonts the way an export does, so the width matches what the layout
// uses.
float measured(FontStyle style, const std::string& text, float size_pt, const FontFileSource& source) {
  PdfWriter writer = create_writer("Mesure");
  const PdfFonts fonts = set_up_fonts(*writer.document, source);
  return text_width(fonts, style, text, size_pt);
}

void save_writer(const PdfWriter& writer, const std::string& pdf) {
  const std::optional<std::string> failure = write_pdf_file(pdf, *writer.document);
  ASSERT_FALSE(failure.has_value()) << *failure;
}

}  // namespace pennaro::pdf::testing
