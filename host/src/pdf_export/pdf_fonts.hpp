// The export's five fonts, each from its system face or, when that face cannot
// be found, read or embedded, from its standard PDF replacement.
#pragma once

#include "pdf_export/pdf_document.hpp"
#include "platform/fonts.hpp"

#include <functional>
#include <optional>
#include <string>

namespace pennaro::pdf {

struct PdfFonts {
  FontHandle regular;
  FontHandle bold;
  FontHandle italic;
  FontHandle bold_italic;
  FontHandle mono;
};

// Names the file tried for each face; the system's lookup in the program, others in tests.
using FontFileSource = std::function<std::optional<std::string>(FontStyle)>;

FontFileSource system_font_source();

// Reads one font file and registers it; nothing when it cannot be read or used.
std::optional<FontHandle> load_font(PdfDocument& document, const std::string& path);

// The five fonts in the order regular, bold, italic, bold-italic, mono; nothing is reported.
PdfFonts set_up_fonts(PdfDocument& document, const FontFileSource& source);

}  // namespace pennaro::pdf
