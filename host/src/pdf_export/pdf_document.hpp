// A small PDF writer with exactly what the export draws: A4-like pages with one
// optional-content layer each, embedded TrueType subsets and the standard fonts,
// text, stroked lines, RGB images, a flat outline and the document title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

// Millimetres to points, as every drawing position is converted.
inline constexpr float kPointsPerMm = 2.834646f;

enum class StandardFont { helvetica, helvetica_bold, helvetica_oblique, helvetica_bold_oblique, courier };

struct FontHandle {
  std::size_t index = 0;
};

// The one layer of a page; drawing goes through it.
struct LayerHandle {
  std::size_t page = 0;
};

struct PageHandle {
  std::size_t index = 0;
};

struct PointPt {
  float x = 0;
  float y = 0;
};

// 8-bit RGB pixels, rows from the top, 3 bytes per pixel.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  // One coverage byte per pixel (0 transparent, 255 opaque); empty for an opaque picture.
  std::vector<std::uint8_t> alpha = {};
};

// A baseline or progressive JPEG stored as it came: the file's own bytes, decoded by the reader.
struct JpegImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 3;          // 1 grey, 3 RGB (stored as YCbCr unless `ycc` is false), 4 CMYK
  bool ycc = true;             // three components stored as YCbCr
  bool inverted_cmyk = false;  // Adobe's CMYK, written with inverted samples
  std::vector<std::uint8_t> bytes;
};

// How a stored picture turns to be seen upright, by the EXIF orientation numbers 1 to 8.
using ImageOrientation = std::uint8_t;

class EmbeddedFont;
struct ShapedGlyph;

// An image XObject's dictionary entries (size and /Length aside) and its stream, ready for the file.
struct ImageStream {
  std::string dictionary;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> deflated_alpha;  // the soft mask's samples, when there is one
};

class PdfDocument {
 public:
  PdfDocument(std::string title, float width_mm, float height_mm, std::string first_layer_name);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  PageHandle first_page() const { return {0}; }
  LayerHandle layer_of(PageHandle page) const { return {page.index}; }

  PageHandle add_page(float width_mm, float height_mm, std::string layer_name);

  // A face of a font file (`index` within a collection); nothing when it is not one we can embed.
  std::optional<FontHandle> add_external_font(std::vector<std::uint8_t> bytes, unsigned index = 0);
  // `metrics`: a face with the standard font's advances (a metric-compatible one) to measure it by.
  FontHandle add_standard_font(StandardFont font, std::vector<std::uint8_t> metrics = {});

  // Whether the font draws the character (a standard font: whether its encoding holds it).
  bool has_char(FontHandle font, char32_t c) const;
  // The advance of the character alone, thousandths of an em.
  float char_advance(FontHandle font, char32_t c);
  // Shapes a run of one direction (kerning and the face's rules applied); glyphs in visual order,
  // clusters as byte offsets into `utf8`.
  void shape(FontHandle font, std::string_view utf8, bool rtl, std::vector<ShapedGlyph>& out);
  // Whether the font's basic Latin characters all have one advance.
  bool monospaced(FontHandle font);
  // Whether the font draws colour pictures rather than outlines.
  bool is_colour(FontHandle font) const;

  // Shaped text whose baseline starts at (x, y) mm from the bottom-left corner: each glyph
  // lands where its shaped advance puts it; `utf8` is the text it was shaped from.
  void write_glyphs(LayerHandle layer, FontHandle font, float size_pt, float x_mm, float y_mm, std::string_view utf8,
                    const std::vector<ShapedGlyph>& glyphs);
  // Text in one font, shaped left to right; characters the font lacks are its missing glyph.
  void write_text(LayerHandle layer, std::string_view utf8, float size_pt, float x_mm, float y_mm,
                  FontHandle font);
  void set_outline_thickness(LayerHandle layer, float thickness_pt);
  void add_line(LayerHandle layer, PointPt from, PointPt to);
  // The picture, turned upright by `orientation`, stretched over the rectangle whose lower-left corner
  // is (x, y) pt. Pixels are compressed with Flate and the PNG predictors; alpha becomes a soft mask.
  void add_image(LayerHandle layer, const RgbImage& image, float x_pt, float y_pt, float width_pt,
                 float height_pt, ImageOrientation orientation = 1);
  // The same for a JPEG, whose bytes go into the file unchanged.
  void add_image(LayerHandle layer, const JpegImage& image, float x_pt, float y_pt, float width_pt,
                 float height_pt, ImageOrientation orientation = 1);
  // A top-level outline entry that opens `page`.
  void add_bookmark(std::string title, PageHandle page);

  // The whole file. Throws std::runtime_error with the reason when a part cannot be written.
  std::vector<std::uint8_t> save() const;

 private:
  struct Page {
    float width_pt;
    float height_pt;
    std::string layer_name;
    std::string content;  // operators inside the layer's marked content
    std::vector<std::size_t> fonts;
    std::vector<std::size_t> images;
  };
  struct FontEntry {
    std::optional<StandardFont> standard;
    std::unique_ptr<EmbeddedFont> embedded;  // the embedded face, or a standard font's metric face
    // A colour face is drawn through Type 3 fonts of at most 255 pictures each.
    std::vector<std::size_t> colour_parts;
    std::map<std::uint32_t, std::pair<std::size_t, std::uint8_t>> colour_codes;  // glyph → (part, code)
    // A Type 3 part: its glyphs by code from 1, and the colour face they come from.
    std::vector<std::uint32_t> part_glyphs;
    std::vector<std::string> part_texts;
    std::size_t part_of = 0;
    bool is_part = false;
  };
  struct ImageEntry {
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t fingerprint[2];
    ImageStream stream;
  };
  struct Bookmark {
    std::string title;
    std::size_t page;
  };

  Page& page(LayerHandle layer);
  std::pair<std::size_t, std::uint8_t> colour_code(std::size_t font, std::uint32_t gid, std::string_view text);
  // The index of the stored picture with this size and fingerprint, or images_.size().
  std::size_t find_image(std::uint32_t width, std::uint32_t height, const std::uint64_t (&fingerprint)[2]) const;
  void draw_image(LayerHandle layer, std::size_t index, float x_pt, float y_pt, float width_pt, float height_pt,
                  ImageOrientation orientation);

  std::string title_;
  std::vector<Page> pages_;
  std::vector<FontEntry> fonts_;
  std::vector<ImageEntry> images_;
  std::vector<Bookmark> bookmarks_;
};

}  // namespace pennaro::pdf
