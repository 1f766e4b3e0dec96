// The PDF writer read back by qpdf and poppler: structure, layers, fonts, text encodings, outline, title.
#include "pdf_export/pdf_fonts.hpp"
#include "pdf_export/pdf_syntax.hpp"
#include "pdf_export/pdf_writer.hpp"
#include "pdf_export/winansi.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace pennaro::pdf::testing {
namespace {

// Three pages: every new page must become current with its cursor back at 20, and the file must
// report A4 in points along with the title given to create_writer.
TEST(PdfWriterTest, PagesAreA4EachWithItsOwnNamedLayer) {
  TempDir dir;
  PdfWriter writer = create_writer("Essai");
  const PdfFonts fonts = set_up_fonts(*writer.document, no_faces());
  for (int page = 1; page <= 3; ++page) {
    if (page > 1) new_page(writer);
    EXPECT_EQ(writer.current_page, static_cast<std::size_t>(page - 1));
    EXPECT_FLOAT_EQ(writer.cursor, 20.0f);
    // Size 11 at x 20, y 200 points; with no_faces the regular face is a standard font.
    writer.document->write_text(current_layer(writer), "page" + std::to_string(page), 11, 20, 200, fonts.regular);
  }
  save_writer(writer, dir.file("layers.pdf"));
  PdfProbe probe(dir.file("layers.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  EXPECT_EQ(probe.page_count(), 3);
  EXPECT_NE(probe.pdfinfo().find("595.276 x 841.89 pts (A4)"), std::string::npos);
  EXPECT_NE(probe.pdfinfo().find("Title:           Essai"), std::string::npos);
  const std::string& file = probe.uncompressed();
  for (int page = 1; page <= 3; ++page) {
    // Each page's text sits on its own page, inside that page's optional content group.
    EXPECT_EQ(probe.page_text(page), "page" + std::to_string(page));
    // The layer name is encoded through text_string and lowercased, the form in which it is
    // searched for in the uncompressed file.
    std::string name = text_string("Layer " + std::to_string(page));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(file.find("/Name " + name), std::string::npos) << page;
  }
  EXPECT_NE(file.find("/OCProperties"), std::string::npos);
  // The first page's content opens marked content for its layer resource /L0.
  EXPECT_NE(file.find("/OC /L0 BDC"), std::string::npos);
  // One text operator per page, none duplicated onto other pages.
  EXPECT_EQ(probe.texts().size(), 3u);
}

// All five styles come from the system faces, and each must appear as an embedded subset CID
// TrueType font with Identity-H encoding and a Unicode map.
TEST(PdfWriterTest, EmbeddedFacesAreSubsetCidFontsWithUnicodeMaps) {
  TempDir dir;
  PdfWriter writer = create_writer("Polices");
  const PdfFonts fonts = set_up_fonts(*writer.document, system_font_source());
  const LayerHandle layer = current_layer(writer);
  writer.document->write_text(layer, "Déjà vu €", 11, 20, 250, fonts.regular);
  writer.document->write_text(layer, "gras", 11, 20, 240, fonts.bold);
  writer.document->write_text(layer, "penché", 11, 20, 230, fonts.italic);
  writer.document->write_text(layer, "lesdeux", 11, 20, 220, fonts.bold_italic);
  writer.document->write_text(layer, "code()", 11, 20, 210, fonts.mono);
  save_writer(writer, dir.file("fonts.pdf"));
  PdfProbe probe(dir.file("fonts.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  const std::string table = probe.pdffonts();
  int embedded = 0;
  for (std::size_t at = table.find("CID TrueType      Identity-H       yes yes yes"); at != std::string::npos;
       at = table.find("CID TrueType      Identity-H       yes yes yes", at + 1)) {
    ++embedded;
  }
  EXPECT_EQ(embedded, 5) << table;
  // The subset tag precedes the "+", and the trailing space keeps "LiberationSans-BoldItalic" from
  // matching.
  EXPECT_NE(table.find("+LiberationSans-Bold "), std::string::npos) << table;
  // Reading the text back through the Unicode maps must give the accents and the euro sign
  // unchanged.
  EXPECT_EQ(probe.page_text(1), "Déjà vu € gras penché lesdeux code()");
}

// With no faces found, regular and mono fall back to Helvetica and Courier, which are neither
// embedded nor subset and carry no Unicode map.
TEST(PdfWriterTest, StandardFontsAreNotEmbeddedAndSpeakWinAnsi) {
  TempDir dir;
  PdfWriter writer = create_writer("Standard");
  const PdfFonts fonts = set_up_fonts(*writer.document, no_faces());
  writer.document->write_text(current_layer(writer), "Œuvre à 5 € — 漢", 11, 20, 250, fonts.regular);
  writer.document->write_text(current_layer(writer), "mono", 11, 20, 240, fonts.mono);
  save_writer(writer, dir.file("standard.pdf"));
  PdfProbe probe(dir.file("standard.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  const std::string table = probe.pdffonts();
  EXPECT_NE(table.find("Helvetica                            Type 1            WinAnsi          no  no  no"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("Courier                              Type 1            WinAnsi          no  no  no"),
            std::string::npos)
      << table;
  // The Han character has no WinAnsi byte and comes back as "?", while Œ, à, € and the em dash
  // survive.
  EXPECT_EQ(probe.page_text(1), "Œuvre à 5 € — ? mono");
}

// Characters with a WinAnsi byte map to it, either the same byte as Latin-1 (é is E9) or one in
// 80–9F (€, curly quotes, ž); Han, the tab control character and a supplementary-plane emoji all
// become "?".
TEST(PdfWriterTest, WinAnsiTable) {
  const struct {
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"abc", "abc"},
      {"é", "\xE9"},
      {"€", "\x80"},
      {"“x”", "\x93x\x94"},
      {"ž", "\x9E"},
      {"漢", "?"},
      {"\t", "?"},
      {"😀", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_win_ansi(c.utf8), c.expected) << c.utf8;
}

// One 0.5-wide line at y 700, a 2×1 picture on page 2, and three bookmarks that must come back in
// the order they were added even when the last points back to page 1.
TEST(PdfWriterTest, LinesImagesAndOutlineEntries) {
  TempDir dir;
  PdfWriter writer = create_writer("Contour");
  writer.document->set_outline_thickness(current_layer(writer), 0.5f);
  writer.document->add_line(current_layer(writer), {56.69292f, 700}, {538.58276f, 700});
  writer.document->add_bookmark("Premier é", writer.pages[0].first);
  new_page(writer);
  // Two pixels, red then blue, drawn at 10,20 with a size of 100×50; pdfimages must list a 2×1 RGB
  // picture with 3 components at 8 bits.
  writer.document->add_image(current_layer(writer), RgbImage{2, 1, {255, 0, 0, 0, 0, 255}}, 10, 20, 100, 50);
  writer.document->add_bookmark("Second", writer.pages[1].first);
  writer.document->add_bookmark("Encore", writer.pages[0].first);
  save_writer(writer, dir.file("outline.pdf"));
  PdfProbe probe(dir.file("outline.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  ASSERT_EQ(probe.lines().size(), 1u);
  EXPECT_DOUBLE_EQ(probe.lines()[0].width, 0.5);
  // Compared within 1e-3 because the float is written rounded.
  EXPECT_NEAR(probe.lines()[0].x2, 538.5828, 1e-3);
  ASSERT_EQ(probe.images().size(), 1u);
  EXPECT_EQ(probe.images()[0].page, 2);
  EXPECT_NE(probe.pdfimages_list().find("image       2     1  rgb     3   8  image  no"), std::string::npos)
      << probe.pdfimages_list();
  const std::vector<std::pair<int, std::string>> expected = {{1, "Premier é"}, {2, "Second"}, {1, "Encore"}};
  EXPECT_EQ(probe.outlines(), expected);
}

// Identical pixel data drawn on two pages shares one image object, so three draws leave only two
// "/Subtype /Image" objects.
TEST(PdfWriterTest, APictureDrawnTwiceIsStoredOnce) {
  TempDir dir;
  PdfWriter writer = create_writer("Doublons");
  const RgbImage red{1, 1, {255, 0, 0}};
  writer.document->add_image(current_layer(writer), red, 10, 10, 50, 50);
  new_page(writer);
  writer.document->add_image(current_layer(writer), red, 10, 10, 50, 50);
  writer.document->add_image(current_layer(writer), RgbImage{1, 1, {0, 0, 255}}, 10, 100, 50, 50);
  save_writer(writer, dir.file("twice.pdf"));
  PdfProbe probe(dir.file("twice.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  EXPECT_EQ(probe.images().size(), 3u);
  std::size_t objects = 0;
  for (std::size_t at = probe.uncompressed().find("/Subtype /Image"); at != std::string::npos;
       at = probe.uncompressed().find("/Subtype /Image", at + 1)) {
    ++objects;
  }
  EXPECT_EQ(objects, 2u);
}

// No exponent and no trailing zeros: 20.0 prints as "20", the float nearest 0.3 prints as "0.3",
// and a tiny negative prints as "0" with no sign.
TEST(PdfWriterTest, NumbersAreWrittenPlainly) {
  EXPECT_EQ(format_number(841.8898f), "841.8898");
  EXPECT_EQ(format_number(20.0f), "20");
  EXPECT_EQ(format_number(-0.00001f), "0");
  EXPECT_EQ(format_number(0.3f), "0.3");
}

}  // namespace
}  // namespace pennaro::pdf::testing
