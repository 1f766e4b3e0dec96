#include "pdf_export/pdf_fonts.hpp"

#include "pdf_export/file_bytes.hpp"

namespace pennaro::pdf {
namespace {

FontHandle face_or_standard(PdfDocument& document, const FontFileSource& source, FontStyle style,
                            StandardFont replacement) {
  if (std::optional<std::string> path = source(style)) {
    if (std::optional<FontHandle> font = load_font(document, *path)) return *font;
  }
  return document.add_standard_font(replacement);
}

}  // namespace

FontFileSource system_font_source() { return [](FontStyle style) { return system_font_file(style); }; }

std::optional<FontHandle> load_font(PdfDocument& document, const std::string& path) {
  std::optional<std::vector<std::uint8_t>> bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return document.add_external_font(std::move(*bytes));
}

PdfFonts set_up_fonts(PdfDocument& document, const FontFileSource& source) {
  PdfFonts fonts;
  fonts.regular = face_or_standard(document, source, FontStyle::regular, StandardFont::helvetica);
  fonts.bold = face_or_standard(document, source, FontStyle::bold, StandardFont::helvetica_bold);
  fonts.italic = face_or_standard(document, source, FontStyle::italic, StandardFont::helvetica_oblique);
  fonts.bold_italic =
      face_or_standard(document, source, FontStyle::bold_italic, StandardFont::helvetica_bold_oblique);
  fonts.mono = face_or_standard(document, source, FontStyle::mono, StandardFont::courier);
  return fonts;
}

}  // namespace pennaro::pdf
