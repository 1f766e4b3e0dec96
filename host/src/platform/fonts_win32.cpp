// The system font folder holds the five files under fixed names.
#include "platform/fonts.hpp"

namespace pennaro {

std::optional<std::string> system_font_file(FontStyle style) {
  switch (style) {
    case FontStyle::regular: return "C:\\Windows\\Fonts\\arial.ttf";
    case FontStyle::bold: return "C:\\Windows\\Fonts\\arialbd.ttf";
    case FontStyle::italic: return "C:\\Windows\\Fonts\\ariali.ttf";
    case FontStyle::bold_italic: return "C:\\Windows\\Fonts\\arialbi.ttf";
    case FontStyle::mono: return "C:\\Windows\\Fonts\\consola.ttf";
  }
  return std::nullopt;
}

}  // namespace pennaro
