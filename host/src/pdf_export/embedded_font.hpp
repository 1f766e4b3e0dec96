// A font face read with FreeType and shaped with HarfBuzz: TrueType and CFF
// outlines are embedded as CID-keyed subsets (Identity-H) with a ToUnicode map
// of the text each glyph stood for; colour bitmap faces give pictures per glyph.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pennaro::pdf {

enum class FaceKind { truetype, cff, colour };

// One glyph of shaped text: its advance in thousandths of an em and the byte
// offset, in the shaped text, of the first character it draws.
struct ShapedGlyph {
  std::uint32_t gid = 0;
  float advance = 0;
  std::uint32_t cluster = 0;
};

// What the writer puts in the file for one embedded face.
struct FontEmbedding {
  std::string base_font;               // subset tag + PostScript name
  std::vector<std::uint8_t> font_file;  // the subset font program
  std::string descriptor_entries;      // /Flags … /StemV, without /FontName and the program
  std::string widths;                  // the /W array
  std::string to_unicode;              // the CMap program
};

// A colour glyph as a picture: RGB and alpha rows from the top, and where it
// stands in glyph space (thousandths of an em from the origin).
struct ColourGlyph {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
  std::vector<std::uint8_t> alpha;
  float x0 = 0, y0 = 0, w = 0, h = 0;
};

// A ToUnicode CMap from codes of `code_bytes` bytes to the texts they stand for.
std::string to_unicode_cmap(const std::vector<std::pair<std::uint32_t, std::string_view>>& mapped, int code_bytes);

class EmbeddedFont {
 public:
  // Nothing when the bytes hold no face with outlines or colour bitmaps and a Unicode map.
  static std::unique_ptr<EmbeddedFont> load(std::vector<std::uint8_t> bytes, unsigned index = 0);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  FaceKind kind() const { return kind_; }
  const std::string& postscript_name() const { return postscript_name_; }

  bool has_char(char32_t c) const;
  // The advance of the character's own glyph, thousandths of an em (0 when the face lacks it).
  float char_advance(char32_t c);
  // Whether the face sets every basic Latin character on the same advance.
  bool monospaced();

  // Shapes one run of one direction; the glyphs come in visual order.
  void shape(std::string_view utf8, bool rtl, bool ligatures, std::vector<ShapedGlyph>& out);

  // The advance the file records for a glyph (the /W entry), thousandths of an em: the
  // face's own, unrounded, so that only kerning needs a correction between glyphs.
  float recorded_width(std::uint32_t gid) const;
  // A glyph as written: kept in the subset and mapped to `text` for search and copy.
  void use_glyph(std::uint32_t gid, std::string_view text);

  // `tag` tells this subset from others in the same file (six capital letters).
  FontEmbedding embedding(std::string_view tag) const;

  // The picture of a glyph of a colour face; nothing when it has none.
  std::optional<ColourGlyph> colour_glyph(std::uint32_t gid) const;

 private:
  struct Handles;

  EmbeddedFont() = default;

  std::vector<std::uint8_t> bytes_;
  unsigned index_ = 0;
  std::unique_ptr<Handles> handles_;
  FaceKind kind_ = FaceKind::truetype;
  std::string postscript_name_;
  int units_per_em_ = 1000;
  std::map<std::uint32_t, std::string> used_;  // glyph → the text it stands for
  std::unordered_map<char32_t, float> advances_;
  std::optional<bool> monospaced_;
};

}  // namespace pennaro::pdf
