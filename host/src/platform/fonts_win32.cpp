// The system font folder holds the five files under fixed names.
#include "platform/fonts.hpp"

namespace pennaro {
namespace {

const char* font_file_name(FontStyle style) {
  switch (style) {
    case FontStyle::regular: return "C:\\Windows\\Fonts\\arial.ttf";
    case FontStyle::bold: return "C:\\Windows\\Fonts\\arialbd.ttf";
    case FontStyle::italic: return "C:\\Windows\\Fonts\\ariali.ttf";
    case FontStyle::bold_italic: return "C:\\Windows\\Fonts\\arialbi.ttf";
    case FontStyle::mono: return "C:\\Windows\\Fonts\\consola.ttf";
  }
  return nullptr;
}

}  // namespace

// One candidate per style: the folder's file, when the caller can use it.
std::optional<FontFace> system_font_file(FontStyle style, const FaceCheck& fits) {
  const char* file = font_file_name(style);
  if (file == nullptr) return std::nullopt;
  FontFace face(file);
  if (fits && !fits(face)) return std::nullopt;
  return face;
}

// Without a coverage index, the faces that Windows installs for the scripts the export meets.
std::vector<FontFace> faces_covering(FontStyle, char32_t, std::size_t limit) {
  std::vector<FontFace> faces;
  for (const char* file : {"C:\\Windows\\Fonts\\seguisym.ttf", "C:\\Windows\\Fonts\\seguiemj.ttf",
                           "C:\\Windows\\Fonts\\msyh.ttc", "C:\\Windows\\Fonts\\msgothic.ttc",
                           "C:\\Windows\\Fonts\\malgun.ttf", "C:\\Windows\\Fonts\\tahoma.ttf",
                           "C:\\Windows\\Fonts\\segoeui.ttf"}) {
    if (faces.size() < limit) faces.emplace_back(file);
  }
  return faces;
}

}  // namespace pennaro
