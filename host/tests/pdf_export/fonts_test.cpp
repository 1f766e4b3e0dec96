// Each face falls back to its standard font on its own when it cannot be found, read or used.
#include "pdf_export/export_pdf.hpp"
#include "platform/fonts_fontconfig.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace pennaro::pdf::testing {
namespace {

// One paragraph that uses all five faces.
const std::string kAllFaces = "plain **bold** *italic* ***both*** `code`";

bool listed(const std::string& table, const std::string& row_start) {
  return table.find("\n" + row_start) != std::string::npos || table.find(row_start) == 0;
}

TEST(PdfFontsTest, MissingFacesAreReplacedOneByOne) {
  const struct {
    std::string name;
    std::set<FontStyle> missing;
    std::vector<std::string> standard;  // standard fonts expected in the file
    int embedded;
  } cases[] = {
      {"all found", {}, {}, 5},
      {"bold missing", {FontStyle::bold}, {"Helvetica-Bold "}, 4},
      {"mono missing", {FontStyle::mono}, {"Courier "}, 4},
      {"italic faces missing",
       {FontStyle::italic, FontStyle::bold_italic},
       {"Helvetica-Oblique ", "Helvetica-BoldOblique "},
       3},
      {"none found",
       {FontStyle::regular, FontStyle::bold, FontStyle::italic, FontStyle::bold_italic, FontStyle::mono},
       {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique ", "Helvetica-BoldOblique ", "Courier "},
       0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ExportSettings settings;
    settings.fonts = without_faces(c.missing);
    export_markdown(dir.file("f.pdf"), kAllFaces, settings);
    PdfProbe probe(dir.file("f.pdf"));
    ASSERT_TRUE(probe.qpdf_check_ok()) << c.name;
    const std::string table = probe.pdffonts();
    for (const std::string& font : c.standard) EXPECT_TRUE(listed(table, font)) << c.name << "\n" << table;
    int embedded = 0;
    for (std::size_t at = table.find("Identity-H       yes yes yes"); at != std::string::npos;
         at = table.find("Identity-H       yes yes yes", at + 1)) {
      ++embedded;
    }
    EXPECT_EQ(embedded, c.embedded) << c.name << "\n" << table;
    // Whichever fonts were used, the layout is the same.
    EXPECT_EQ(probe.page_text(1), "plain bold italic both code 1 / 1") << c.name;
    const auto code = probe.find("code");
    ASSERT_TRUE(code) << c.name;
    EXPECT_NEAR(code->x_mm, 20 + 23 * 2.0178857, 1e-3) << c.name;
  }
}

TEST(PdfFontsTest, UnreadableOrForeignFilesFallBackSilently) {
  TempDir dir;
  dir.write("garbage.ttf", std::string("not a font at all"));
  dir.write("empty.ttf", std::string());
  const std::string garbage = dir.file("garbage.ttf");
  const std::string empty = dir.file("empty.ttf");
  const std::string folder = dir.path().string();
  ExportSettings settings;
  settings.fonts = [&](FontStyle style) -> std::optional<std::string> {
    switch (style) {
      case FontStyle::regular: return garbage;
      case FontStyle::bold: return empty;
      case FontStyle::italic: return folder;  // a folder, not a file
      case FontStyle::bold_italic: return dir.file("absent.ttf");
      case FontStyle::mono: return system_font_file(FontStyle::mono);
    }
    return std::nullopt;
  };
  export_markdown(dir.file("f.pdf"), kAllFaces, settings);
  PdfProbe probe(dir.file("f.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  const std::string table = probe.pdffonts();
  for (const std::string font : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique ", "Helvetica-BoldOblique "}) {
    EXPECT_TRUE(listed(table, font)) << font << "\n" << table;
  }
  EXPECT_NE(table.find("CID TrueType"), std::string::npos) << table;
}

TEST(PdfFontsTest, TheSystemOffersAllFiveFaces) {
  for (FontStyle style :
       {FontStyle::regular, FontStyle::bold, FontStyle::italic, FontStyle::bold_italic, FontStyle::mono}) {
    const std::optional<std::string> file = system_font_file(style);
    ASSERT_TRUE(file) << static_cast<int>(style);
    PdfDocument document("x", 210, 297, "Layer 1");
    EXPECT_TRUE(load_font(document, *file)) << *file;
  }
}

// Fontconfig answers every query with its closest face; only a face of the asked style is taken.
TEST(PdfFontsTest, AFaceOfAnotherStyleDoesNotStandIn) {
  const std::string regular = *system_font_file(FontStyle::regular);
  const std::string bold = *system_font_file(FontStyle::bold);
  const std::string mono = *system_font_file(FontStyle::mono);
  const struct {
    std::string name;
    std::vector<std::string> installed;
    FontStyle style;
    std::optional<std::string> found;
  } cases[] = {
      {"regular alone, regular", {regular}, FontStyle::regular, regular},
      {"regular alone, bold", {regular}, FontStyle::bold, std::nullopt},
      {"regular alone, italic", {regular}, FontStyle::italic, std::nullopt},
      {"regular alone, mono", {regular}, FontStyle::mono, std::nullopt},
      {"bold alone, bold", {bold}, FontStyle::bold, bold},
      {"bold alone, bold italic", {bold}, FontStyle::bold_italic, std::nullopt},
      {"bold alone, regular", {bold}, FontStyle::regular, std::nullopt},
      {"mono and regular, mono", {regular, mono}, FontStyle::mono, mono},
  };
  for (const auto& c : cases) {
    FcConfig* config = FcConfigCreate();
    for (const std::string& file : c.installed) {
      ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) << file;
    }
    EXPECT_EQ(matching_font_file(config, c.style), c.found) << c.name;
    FcConfigDestroy(config);
  }
}

}  // namespace
}  // namespace pennaro::pdf::testing
