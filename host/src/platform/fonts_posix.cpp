// Fontconfig finds the families by name; it substitutes metric-compatible faces
// (Liberation Sans for Arial) where the originals are not installed.
#include "platform/fonts_fontconfig.hpp"

#include <array>
#include <mutex>

namespace pennaro {
namespace {

bool bold_style(FontStyle style) { return style == FontStyle::bold || style == FontStyle::bold_italic; }
bool italic_style(FontStyle style) { return style == FontStyle::italic || style == FontStyle::bold_italic; }

bool weight_and_slant_match(FcPattern* match, FontStyle style) {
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
  return true;
}

std::optional<FontFace> face_of(FcPattern* match) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch || path == nullptr) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  return FontFace{reinterpret_cast<const char*>(path), static_cast<unsigned>(index & 0xFFFF)};
}

// The query for a face; fontconfig's own substitutions applied.
FcPattern* face_pattern(FcConfig* config, FontStyle style) {
  const bool mono = style == FontStyle::mono;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(mono ? "Consolas" : "Arial"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold_style(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic_style(style) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

}  // namespace

std::optional<FontFace> matching_font_file(FcConfig* config, FontStyle style, const FaceCheck& fits) {
  FcPattern* pattern = face_pattern(config, style);
  // The matches as the fonts themselves describe them: a matched pattern would be completed
  // with the query's own values (a spacing asked for) where the font states none.
  std::optional<FontFace> file;
  FcResult result = FcResultNoMatch;
  if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
    for (int k = 0; k < sorted->nfont && !file; ++k) {
      FcPattern* match = sorted->fonts[k];
      if (!weight_and_slant_match(match, style)) continue;
      const std::optional<FontFace> face = face_of(match);
      if (!face) continue;
      if (style == FontStyle::mono) {
        int spacing = -1;
        FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
        if (spacing >= 0 && spacing < FC_DUAL) continue;  // declared proportional
        if (spacing < 0 && !fits) continue;               // undeclared: only a check of its advances can tell
      }
      if (fits && !fits(*face)) continue;
      file = face;
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return file;
}

std::optional<FontFace> system_font_file(FontStyle style, const FaceCheck& fits) {
  // The library's default configuration, loaded once per process and kept.
  if (FcInit() != FcTrue) return std::nullopt;
  return matching_font_file(FcConfigGetCurrent(), style, fits);
}

std::vector<FontFace> faces_covering(FontStyle style, char32_t c, std::size_t limit) {
  // Every face sorted once per style for the life of the process: a lookup per character
  // then only walks the list.
  static std::mutex mutex;
  static std::array<FcFontSet*, 5> sorted{};
  std::vector<FontFace> faces;
  if (FcInit() != FcTrue) return faces;
  const std::lock_guard lock(mutex);
  FcFontSet*& set = sorted[static_cast<std::size_t>(style)];
  if (set == nullptr) {
    FcPattern* pattern = face_pattern(FcConfigGetCurrent(), style);
    FcResult result = FcResultNoMatch;
    set = FcFontSort(FcConfigGetCurrent(), pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (set == nullptr) return faces;
  }
  // Faces of the asked weight and slant first, then the others.
  for (int pass = 0; pass < 2 && faces.size() < limit; ++pass) {
    for (int k = 0; k < set->nfont && faces.size() < limit; ++k) {
      FcPattern* match = set->fonts[k];
      if (weight_and_slant_match(match, style) != (pass == 0)) continue;
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, static_cast<FcChar32>(c))) {
        continue;
      }
      if (std::optional<FontFace> face = face_of(match)) faces.push_back(std::move(*face));
    }
  }
  return faces;
}

}  // namespace pennaro
