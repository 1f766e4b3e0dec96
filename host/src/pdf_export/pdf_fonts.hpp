// The export's five fonts, each from its system face or, when that face cannot
// be found, read or embedded, from its standard PDF replacement; and the chain
// of faces that draw, character by character, what those five lack.
#pragma once

#include "pdf_export/pdf_document.hpp"
#include "platform/fonts.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pennaro::pdf {

// Names the face tried for each style; the system's lookup in the program, others in tests.
using FontFileSource = std::function<std::optional<FontFace>(FontStyle)>;
// The faces that cover a character, best first (the system's fontconfig lookup in the program).
using CoverageSource = std::function<std::vector<FontFace>(FontStyle, char32_t)>;

FontFileSource system_font_source();
// Whether the writer can embed the face and, for code, whether its letters share one advance.
bool face_fits(FontStyle style, const FontFace& face);
CoverageSource system_coverage_source();

// The face that draws each character of a style: the style's own font when it has the
// character, else the first face of the system that covers it (a colour one first for
// emoji), else U+FFFD from a face that has it.
class FontChain {
 public:
  struct Choice {
    FontHandle font;
    bool replaced = false;  // no face has the character: it is drawn as U+FFFD
  };
  FontChain(PdfDocument& document, std::array<FontHandle, 5> primary, CoverageSource coverage);
  Choice face_for(FontStyle style, char32_t c, bool emoji);
  FontHandle primary(FontStyle style) const { return primary_[static_cast<std::size_t>(style)]; }
  PdfDocument& document() { return document_; }

 private:
  std::optional<FontHandle> covering(FontStyle style, char32_t c, bool emoji);

  PdfDocument& document_;
  std::array<FontHandle, 5> primary_;
  CoverageSource coverage_;
  std::unordered_map<std::uint64_t, Choice> chosen_;
  std::map<std::pair<std::string, unsigned>, std::optional<FontHandle>> loaded_;
};

struct PdfFonts {
  FontHandle regular;
  FontHandle bold;
  FontHandle italic;
  FontHandle bold_italic;
  FontHandle mono;
  std::shared_ptr<FontChain> chain;
};

// Reads one font file and registers it; nothing when it cannot be read or used.
std::optional<FontHandle> load_font(PdfDocument& document, const std::string& path, unsigned index = 0);

// The five fonts in the order regular, bold, italic, bold-italic, mono; nothing is reported.
PdfFonts set_up_fonts(PdfDocument& document, const FontFileSource& source,
                      const CoverageSource& coverage = system_coverage_source());

}  // namespace pennaro::pdf
