// A small PDF writer with exactly what the export draws: A4-like pages with one
// optional-content layer each, embedded TrueType subsets and the standard fonts,
// text, stroked lines, RGB images, a flat outline and the document title.
#pragma once

#include <cstddef>
#include <cstdint>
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

  // A TrueType face from its whole file; nothing when the bytes are not one we can embed.
  std::optional<FontHandle> add_external_font(std::vector<std::uint8_t> bytes);
  FontHandle add_standard_font(StandardFont font);

  // Text whose baseline starts at (x, y) mm from the bottom-left corner.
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
    std::unique_ptr<EmbeddedFont> embedded;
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
