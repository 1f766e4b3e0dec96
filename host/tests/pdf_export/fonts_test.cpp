// Each face falls back to its standard font on its own when it cannot be found, read or used.
#include "pdf_export/export_pdf.hpp"
#include "pdf_export/utf8.hpp"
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
    // Whichever fonts were used, each word stands where the widths of the faces that drew the words before it say.
    EXPECT_EQ(probe.page_text(1), "plain bold italic both code 1 / 1") << c.name;
    const auto code = probe.find("code");
    ASSERT_TRUE(code) << c.name;
    const FontFileSource source = without_faces(c.missing);
    const float before = measured(FontStyle::regular, "plain ", 11, source) + measured(FontStyle::bold, "bold", 11, source) +
                         measured(FontStyle::regular, " ", 11, source) + measured(FontStyle::italic, "italic", 11, source) +
                         measured(FontStyle::regular, " ", 11, source) +
                         measured(FontStyle::bold_italic, "both", 11, source) + measured(FontStyle::regular, " ", 11, source);
    EXPECT_NEAR(code->x_mm, 20 + before, 1e-3) << c.name;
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
  settings.fonts = [&](FontStyle style) -> std::optional<FontFace> {
    switch (style) {
      case FontStyle::regular: return garbage;
      case FontStyle::bold: return empty;
      case FontStyle::italic: return folder;  // a folder, not a file
      case FontStyle::bold_italic: return dir.file("absent.ttf");
      case FontStyle::mono: return system_font_source()(FontStyle::mono);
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
    const std::optional<FontFace> face = system_font_source()(style);
    ASSERT_TRUE(face) << static_cast<int>(style);
    PdfDocument document("x", 210, 297, "Layer 1");
    EXPECT_TRUE(load_font(document, face->file, face->index)) << face->file;
  }
}

// Fontconfig answers every query with its closest face; only a face of the asked style is taken.
TEST(PdfFontsTest, AFaceOfAnotherStyleDoesNotStandIn) {
  const std::string regular = system_font_file(FontStyle::regular)->file;
  const std::string bold = system_font_file(FontStyle::bold)->file;
  const std::string mono = system_font_file(FontStyle::mono)->file;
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
    const std::optional<FontFace> found = matching_font_file(config, c.style);
    EXPECT_EQ(found ? std::optional<std::string>(found->file) : std::nullopt, c.found) << c.name;
    FcConfigDestroy(config);
  }
}

// Code takes the first match that is truly monospaced and can be embedded, whether or not
// the face declares its spacing (the CJK collection's mono faces declare none).
TEST(PdfFontsTest, TheCodeFaceIsTheFirstMatchThatFits) {
  const std::string regular = system_font_file(FontStyle::regular)->file;
  const std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  const FaceCheck fits = [](const FontFace& face) { return face_fits(FontStyle::mono, face); };
  const struct {
    std::string name;
    std::vector<std::string> installed;
    FaceCheck check;
    bool found;
  } cases[] = {
      {"undeclared spacing, checked advances", {regular, cjk}, fits, true},
      {"undeclared spacing, nothing to check it", {regular, cjk}, {}, false},
      {"proportional faces only", {regular}, fits, false},
  };
  for (const auto& c : cases) {
    FcConfig* config = FcConfigCreate();
    for (const std::string& file : c.installed) {
      ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) << file;
    }
    const std::optional<FontFace> face = matching_font_file(config, FontStyle::mono, c.check);
    EXPECT_EQ(face.has_value(), c.found) << c.name;
    if (face) {
      EXPECT_EQ(face->file, cjk) << c.name;
      EXPECT_TRUE(face_fits(FontStyle::mono, *face)) << c.name << " face " << face->index;
    }
    FcConfigDestroy(config);
  }
}

// Characters the five faces lack come from the faces of the system that have them, each
// embedded with its text map: the reader sees them and search and copy find them.
TEST(PdfFontsTest, EveryScriptAndEmojiIsDrawnAndFoundAgain) {
  const std::string fixture =
      "| État | Test |\n|---|---|\n| \u2705 | passé |\n| \u274C | échoué |\n\n"
      "Emoji 👍🏽 🇫🇷 et 😀. CJK 日本語のテキスト 中文 한국어. Arabe مرحبا بالعالم. Hébreu שלום עולם. "
      "Flèches → ← ↔ ⇒. Grec αβγ, cyrillique жук.\n\n"
      "```\n┌──┐\n│ab│\n└──┘\n```\n";
  for (bool embedded : {true, false}) {
    TempDir dir;
    ExportSettings settings;
    if (!embedded) settings.fonts = no_faces();
    export_markdown(dir.file("scripts.pdf"), fixture, settings);
    PdfProbe probe(dir.file("scripts.pdf"));
    ASSERT_TRUE(probe.qpdf_check_ok()) << embedded;
    const std::string text = run_command("pdftotext '" + dir.file("scripts.pdf") + "' -").output;
    for (std::size_t i = 0; i < fixture.size();) {
      const std::size_t start = i;
      const char32_t c = next_scalar(fixture, i);
      // Marks and joiners are looked for with their base; table and fence syntax is not text.
      if (c <= 0x7F || c == 0xFE0F || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF)) continue;
      const std::string character = fixture.substr(start, i - start);
      EXPECT_NE(text.find(character), std::string::npos) << embedded << " " << character;
    }
    EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << embedded;
    // Right-to-left words stand in visual order: the first word of the run is the rightmost
    // (the word boxes hold their letters as drawn, left to right).
    const auto word_x = [&](const std::string& word) {
      for (const Word& w : probe.words()) {
        if (w.text.find(word) != std::string::npos) return w.x_min;
      }
      return -1.0;
    };
    const double first = word_x("םולש");
    const double second = word_x("םלוע");
    ASSERT_TRUE(first > 0 && second > 0) << embedded << " " << probe.page_text(1);
    EXPECT_LT(second, first) << embedded;
    // Colour emoji are pictures in a Type 3 font.
    EXPECT_NE(probe.pdffonts().find("Type 3"), std::string::npos) << embedded << probe.pdffonts();
  }
}

TEST(PdfFontsTest, ACharacterNoFaceHasIsDrawnAsTheReplacementCharacter) {
  TempDir dir;
  // Unassigned code points: no face maps them.
  export_markdown(dir.file("missing.pdf"), "avant \u0378\U0010FFFD après");
  PdfProbe probe(dir.file("missing.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  EXPECT_EQ(probe.page_text(1), "avant \uFFFD\uFFFD après 1 / 1");
}

}  // namespace
}  // namespace pennaro::pdf::testing
