// Temporary folders, fixture pictures and exports for the PDF tests.
#pragma once

#include "pdf_export/export_pdf.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pennaro::pdf::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  void write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Pictures of w × h pixels of one colour, encoded in memory.
std::vector<std::uint8_t> png_image(int w, int h, std::uint8_t r = 200, std::uint8_t g = 30, std::uint8_t b = 30);
std::vector<std::uint8_t> png_rgba_image(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
std::vector<std::uint8_t> jpeg_image(int w, int h);
std::vector<std::uint8_t> bmp_image(int w, int h);
// Yellow; with a second, black frame when asked.
std::vector<std::uint8_t> gif_image(int w, int h, bool second_frame = false);
std::vector<std::uint8_t> webp_image(int w, int h);
// Two frames: the first yellow, the second blue.
std::vector<std::uint8_t> animated_webp_image(int w, int h);
// A PNG signature and header claiming w × h RGBA pixels, with no picture data.
std::vector<std::uint8_t> png_header_only(std::uint32_t w, std::uint32_t h);

// A font source whose listed faces are missing; the others come from the system.
FontFileSource without_faces(std::set<FontStyle> missing);
// A font source that finds none of the five faces.
FontFileSource no_faces();

// Exports Markdown to `pdf` with the given fonts; fails the test on an error text.
void export_markdown(const std::string& pdf, const std::string& markdown, const ExportSettings& settings = {},
                     const std::string& author = "", const std::string& date = "",
                     const std::optional<std::string>& current = std::nullopt);

// The width in mm of a text as the export measures it with the system's faces (or `source`'s).
float measured(FontStyle style, const std::string& text, float size_pt, const FontFileSource& source = system_font_source());

// Saves a writer drawn by hand to a file.
void save_writer(const PdfWriter& writer, const std::string& pdf);

}  // namespace pennaro::pdf::testing
