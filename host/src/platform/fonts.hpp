// Where the system keeps the export's typefaces, and the faces that cover a character.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pennaro {

// Arial in four styles and Consolas.
enum class FontStyle { regular, bold, italic, bold_italic, mono };

// One face of a font file (a collection holds several).
struct FontFace {
  FontFace(std::string file_path, unsigned face_index = 0) : file(std::move(file_path)), index(face_index) {}
  std::string file;
  unsigned index = 0;
  bool operator==(const FontFace&) const = default;
};

// Whether the caller can use a face it is offered (it reads it, and for mono checks its advances).
using FaceCheck = std::function<bool(const FontFace&)>;

// The font face the system offers for that style, or nothing when it has none. Candidates are
// tried best first until one passes `fits`; a face of another style never stands in.
std::optional<FontFace> system_font_file(FontStyle style, const FaceCheck& fits = {});

// Up to `limit` faces that draw the character, best first: those of the style's weight and
// slant before the others. Nothing on a system that cannot tell.
std::vector<FontFace> faces_covering(FontStyle style, char32_t c, std::size_t limit);

}  // namespace pennaro
