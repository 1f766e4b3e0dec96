// A TrueType face embedded as a CID-keyed subset (Identity-H), with its widths
// from FreeType and a ToUnicode map of the characters that were written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

// What the writer puts in the file for one embedded face.
struct FontEmbedding {
  std::string base_font;               // subset tag + PostScript name
  std::vector<std::uint8_t> font_file;  // the subset TrueType program
  std::string descriptor_entries;      // /Flags … /StemV, without /FontName and /FontFile2
  std::string widths;                  // the /W array
  std::string to_unicode;              // the CMap program
};

class EmbeddedFont {
 public:
  // Nothing when the bytes are not a TrueType face with outlines and a Unicode map.
  static std::unique_ptr<EmbeddedFont> load(std::vector<std::uint8_t> bytes);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  const std::string& postscript_name() const { return postscript_name_; }

  // The text as two-byte glyph ids; every glyph used is remembered for the subset.
  std::string encode(std::string_view utf8);

  // `tag` tells this subset from others in the same file (six capital letters).
  FontEmbedding embedding(std::string_view tag) const;

 private:
  struct Glyph {
    int width;
    char32_t unicode;
  };
  struct Handles;

  EmbeddedFont() = default;

  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<Handles> handles_;
  std::string postscript_name_;
  std::map<std::uint32_t, Glyph> used_;
  std::map<char32_t, std::uint32_t> glyph_of_;
};

}  // namespace pennaro::pdf
