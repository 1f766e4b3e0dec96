/*
 * Picks the export's five fonts and, character by character, the face that draws each one.
 * set_up_fonts tries each style's face from a FontFileSource and keeps it only if the document
 * registers it (and, for mono, finds it monospaced). Otherwise it registers a standard font,
 * together with the bytes of a Helvetica-compatible system face for measuring when one is found.
 * It then builds a FontChain over the five. FontChain::face_for answers per character by asking a
 * CoverageSource for further faces, caching both the loaded faces and the choices.
 */
#include "pdf_export/pdf_fonts.hpp"

#include "pdf_export/embedded_font.hpp"
#include "pdf_export/file_bytes.hpp"

#include <string_view>

namespace pennaro::pdf {
namespace {

// Faces whose advances are Helvetica's, so they can measure the standard fonts.
bool helvetica_metrics(std::string_view postscript_name) {
  // Matching is by prefix of the PostScript name, so style suffixes such as -Bold still match
  // their family.
  for (std::string_view family : {"Arial", "LiberationSans", "Arimo", "NimbusSans", "Helvetica"}) {
    // Narrow variants are turned away even though they share a family prefix; e.g.
    // "LiberationSansNarrow-Bold" starts with "LiberationSans" but fails here.
    if (postscript_name.starts_with(family) && !postscript_name.starts_with("LiberationSansNarrow") &&
        !postscript_name.starts_with("ArialNarrow")) {
      return true;
    }
  }
  return false;
}

// A metric-compatible face of the standard font's style, when the system has one.
std::vector<std::uint8_t> standard_metrics(FontStyle style) {
  // No face is looked for; mono hands add_standard_font empty bytes.
  if (style == FontStyle::mono) return {};  // Courier: every advance is 600
  std::vector<std::uint8_t> metrics;
  // The callback accepts a face by returning true; only the accepted face's bytes are kept, and
  // faces that cannot be read, loaded or matched are passed over.
  system_font_file(style, [&](const FontFace& face) {
    std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(face.file);
    if (!bytes) return false;
    std::unique_ptr<EmbeddedFont> font = EmbeddedFont::load(*bytes, face.index);
    if (!font || !helvetica_metrics(font->postscript_name())) return false;
    metrics = std::move(*bytes);
    return true;
  });
  return metrics;
}

// Falls back to the standard font when the source names no face, its file cannot be read or
// registered, or a mono face is not monospaced.
FontHandle face_or_standard(PdfDocument& document, const FontFileSource& source, FontStyle style,
                            StandardFont replacement) {
  if (std::optional<FontFace> face = source(style)) {
    if (std::optional<FontHandle> font = load_font(document, face->file, face->index)) {
      if (style != FontStyle::mono || document.monospaced(*font)) return *font;
    }
  }
  return document.add_standard_font(replacement, standard_metrics(style));
}

std::uint64_t choice_key(FontStyle style, char32_t c, bool emoji) {
  // Packs the character from bit 4 up, the style from bit 1 and the emoji flag in bit 0; e.g.
  // style 2, U+0041, emoji gives (0x41<<4)|(2<<1)|1 = 0x415. Keys stay distinct while the style's
  // value is below 8.
  return (static_cast<std::uint64_t>(c) << 4) | (static_cast<std::uint64_t>(style) << 1) | (emoji ? 1 : 0);
}

}  // namespace

bool face_fits(FontStyle style, const FontFace& face) {
  std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(face.file);
  if (!bytes) return false;
  std::unique_ptr<EmbeddedFont> font = EmbeddedFont::load(std::move(*bytes), face.index);
  // Colour faces are refused for every style, and mono also needs equal advances.
  return font && font->kind() != FaceKind::colour && (style != FontStyle::mono || font->monospaced());
}

FontFileSource system_font_source() {
  return [](FontStyle style) {
    // Each call runs the system lookup for the style with face_fits as its filter.
    return system_font_file(style, [style](const FontFace& face) { return face_fits(style, face); });
  };
}

CoverageSource system_coverage_source() {
  return [](FontStyle style, char32_t c) { return faces_covering(style, c, 12); };
}

std::optional<FontHandle> load_font(PdfDocument& document, const std::string& path, unsigned index) {
  std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return document.add_external_font(std::move(*bytes), index);
}

FontChain::FontChain(PdfDocument& document, std::array<FontHandle, 5> primary, CoverageSource coverage)
    : document_(document), primary_(primary), coverage_(std::move(coverage)) {}

std::optional<FontHandle> FontChain::covering(FontStyle style, char32_t c, bool emoji) {
  if (!coverage_) return std::nullopt;
  std::optional<FontHandle> first;
  for (const FontFace& face : coverage_(style, c)) {
    // Each file and index is loaded at most once per chain; a failed load is cached as nothing
    // too, so a broken file is not read again for the next character.
    auto [at, inserted] = loaded_.try_emplace({face.file, face.index});
    if (inserted) at->second = load_font(document_, face.file, face.index);
    // Faces that failed to load or lack the character are skipped.
    if (!at->second || !document_.has_char(*at->second, c)) continue;
    // Emoji take a colour face where one covers them, other characters the best face.
    if (!first) first = at->second;
    // A non-emoji takes the first covering face in the source's order.
    if (!emoji) return first;
    // An emoji takes the first colour face that covers it; if none is colour, the first covering
    // face is returned below.
    if (document_.is_colour(*at->second)) return at->second;
  }
  return first;
}

FontChain::Choice FontChain::face_for(FontStyle style, char32_t c, bool emoji) {
  const FontHandle own = primary(style);
  // Common case: the style's own font has the character, and this path neither reads nor fills the
  // cache.
  if (!emoji && document_.has_char(own, c)) return {own, false};
  const std::uint64_t key = choice_key(style, c, emoji);
  if (auto known = chosen_.find(key); known != chosen_.end()) return known->second;
  Choice choice{own, false};
  // Preference for an uncached choice: the own font when it is a colour face with the emoji; then
  // a covering face; then the own font for an emoji it has in monochrome; then U+FFFD from the own
  // font, then from a covering face; last, the own font marked replaced.
  if (emoji && document_.has_char(own, c) && document_.is_colour(own)) {
    choice = {own, false};
  } else if (std::optional<FontHandle> face = covering(style, c, emoji)) {
    choice = {*face, false};
  } else if (emoji && document_.has_char(own, c)) {
    choice = {own, false};
  } else if (document_.has_char(own, 0xFFFD)) {
    choice = {own, true};
  } else if (std::optional<FontHandle> replacement = covering(style, 0xFFFD, false)) {
    choice = {*replacement, true};
  } else {
    choice = {own, true};
  }
  // Cached under style, character and emoji flag, so later lookups skip the coverage search and
  // loading.
  chosen_.emplace(key, choice);
  return choice;
}

PdfFonts set_up_fonts(PdfDocument& document, const FontFileSource& source, const CoverageSource& coverage) {
  PdfFonts fonts;
  fonts.regular = face_or_standard(document, source, FontStyle::regular, StandardFont::helvetica);
  fonts.bold = face_or_standard(document, source, FontStyle::bold, StandardFont::helvetica_bold);
  fonts.italic = face_or_standard(document, source, FontStyle::italic, StandardFont::helvetica_oblique);
  fonts.bold_italic =
      face_or_standard(document, source, FontStyle::bold_italic, StandardFont::helvetica_bold_oblique);
  fonts.mono = face_or_standard(document, source, FontStyle::mono, StandardFont::courier);
  // primary() indexes this array by the style's numeric value, so this order must follow
  // FontStyle's.
  fonts.chain = std::make_shared<FontChain>(
      document, std::array<FontHandle, 5>{fonts.regular, fonts.bold, fonts.italic, fonts.bold_italic, fonts.mono},
      coverage);
  return fonts;
}

}  // namespace pennaro::pdf
