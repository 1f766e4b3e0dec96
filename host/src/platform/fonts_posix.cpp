// Fontconfig finds the families by name; it substitutes metric-compatible faces
// (Liberation Sans for Arial) where the originals are not installed.
#include "platform/fonts_fontconfig.hpp"

namespace pennaro {
namespace {

bool bold_style(FontStyle style) { return style == FontStyle::bold || style == FontStyle::bold_italic; }
bool italic_style(FontStyle style) { return style == FontStyle::italic || style == FontStyle::bold_italic; }

// A property the match does not state cannot refuse it.
bool has_style(FcPattern* match, FontStyle style) {
  int weight = 0;
  if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
      (weight >= FC_WEIGHT_DEMIBOLD) != bold_style(style)) {
    return false;
  }
  int slant = 0;
  if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch &&
      (slant != FC_SLANT_ROMAN) != italic_style(style)) {
    return false;
  }
  if (style == FontStyle::mono) {
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
    if (spacing < FC_DUAL) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> matching_font_file(FcConfig* config, FontStyle style) {
  const bool mono = style == FontStyle::mono;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(mono ? "Consolas" : "Arial"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold_style(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic_style(style) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  // The best match as the font itself describes it: a matched pattern would be completed
  // with the query's own values (a spacing asked for) where the font states none.
  std::optional<std::string> file;
  FcResult result = FcResultNoMatch;
  if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
    FcChar8* path = nullptr;
    if (sorted->nfont > 0 && has_style(sorted->fonts[0], style) &&
        FcPatternGetString(sorted->fonts[0], FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      file = reinterpret_cast<const char*>(path);
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return file;
}

std::optional<std::string> system_font_file(FontStyle style) {
  // The library's default configuration, loaded once per process and kept.
  if (FcInit() != FcTrue) return std::nullopt;
  return matching_font_file(FcConfigGetCurrent(), style);
}

}  // namespace pennaro
