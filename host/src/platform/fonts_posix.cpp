// Fontconfig finds the families by name; it substitutes metric-compatible faces
// (Liberation Sans for Arial) where the originals are not installed.
#include "platform/fonts.hpp"

#include <fontconfig/fontconfig.h>

namespace pennaro {

std::optional<std::string> system_font_file(FontStyle style) {
  const bool mono = style == FontStyle::mono;
  const bool bold = style == FontStyle::bold || style == FontStyle::bold_italic;
  const bool italic = style == FontStyle::italic || style == FontStyle::bold_italic;

  // The library's default configuration, loaded once per process and kept.
  if (FcInit() != FcTrue) return std::nullopt;
  FcConfig* config = FcConfigGetCurrent();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(mono ? "Consolas" : "Arial"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  std::optional<std::string> file;
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace pennaro
