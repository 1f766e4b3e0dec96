// The whole export: cover page, table of contents, body, page numbers, title and file writing.
#include "lib/dispatch.hpp"
#include "parser/export_paths.hpp"
#include "pdf_export/export_pdf.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace pennaro::pdf::testing {
namespace {

// Tolerance shared by every position compared below, whatever unit the check uses.
constexpr double kTol = 1e-3;

// Builds count top-level headings "# Titre 1", "# Titre 2" and so on, each followed by a blank
// line so each forms its own block.
std::string headings(int count, const std::string& prefix = "# Titre ") {
  std::string markdown;
  for (int i = 1; i <= count; ++i) markdown += prefix + std::to_string(i) + "\n\n";
  return markdown;
}

// The default path rules apply. "/tmp/.pdf" keeps ".pdf" because a leading dot is not taken as an
// extension, and "été.pdf" keeps its accented stem.
TEST(ExportTitleTest, StemOfTheFileName) {
  const struct {
    std::string path;
    std::string title;
  } cases[] = {
      {"/tmp/rapport.final.pdf", "rapport.final"},
      {"/tmp/notes", "notes"},
      {"/tmp/.pdf", ".pdf"},
      {"/tmp/compte-rendu.pdf", "compte-rendu"},
      {"/tmp/dossier/", "dossier"},
      {"/tmp/..", "Pennaro"},
      {"/", "Pennaro"},
      {"", "Pennaro"},
      {"été.pdf", "été"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_title(c.path), c.title) << c.path;
}

// The folder is the current document's parent; no document, or a bare name with an empty parent,
// yields no folder.
TEST(ExportTitleTest, ImageFolderFromTheCurrentDocument) {
  const struct {
    std::optional<std::string> current;
    std::optional<std::string> folder;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"notes.md", std::nullopt},
      {"/docs/notes.md", "/docs"},
      {"/notes.md", "/"},
      {"docs/notes.md", "docs"},
  };
  for (const auto& c : cases) EXPECT_EQ(image_folder_of(c.current), c.folder) << c.current.value_or("<none>");
}

// Author and date lines are optional. When a line is missing, the lines below it move up into its
// slot: the first addend of each expected baseline follows the slot, the second stays with the
// line.
TEST(CoverPageTest, LinesWithAndWithoutAuthorAndDate) {
  const struct {
    std::string author, date;
    double author_baseline, date_baseline, exported_baseline;
  } cases[] = {
      {"Jeanne Dupont", "16 décembre 2026", 153.33498 + 4.198049, 164.00247 + 3.2984674, 175.241212 + 3.5983279},
      {"", "16 décembre 2026", 0, 153.33498 + 3.2984674, 164.573722 + 3.5983279},
      {"Jeanne Dupont", "", 153.33498 + 4.198049, 0, 164.00247 + 3.5983279},
      {"", "", 0, 0, 153.33498 + 3.5983279},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Three pages are expected: the cover, the table of contents and the body.
    export_markdown(dir.file("compte-rendu.pdf"), "# Titre\n\ncorps", {}, c.author, c.date);
    PdfProbe probe(dir.file("compte-rendu.pdf"));
    ASSERT_TRUE(probe.qpdf_check_ok());
    EXPECT_EQ(probe.page_count(), 3);
    const auto title = probe.find("compte-rendu");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->page, 1);
    EXPECT_DOUBLE_EQ(title->size, 28);
    EXPECT_NEAR(title->baseline_mm, 128.396098, kTol);
    // The title's 12 characters times a per-character width, subtracted from 210 mm and halved,
    // centre it across the page.
    EXPECT_NEAR(title->x_mm, (210 - 12 * 5.1364365) / 2, kTol);
    const auto author = probe.find("Jeanne");
    EXPECT_EQ(author.has_value(), !c.author.empty());
    if (author) {
      EXPECT_NEAR(author->baseline_mm, c.author_baseline, kTol);
      EXPECT_NEAR(author->x_mm, (210 - 13 * 2.5682182) / 2, kTol);
    }
    const auto date = probe.find("16");
    EXPECT_EQ(date.has_value() && date->page == 1, !c.date.empty());
    if (!c.date.empty()) {
      EXPECT_NEAR(date->baseline_mm, c.date_baseline, kTol);
      EXPECT_NEAR(date->x_mm, (210 - 16 * 2.0178857) / 2, kTol);
    }
    const auto exported = probe.find("Exporté");
    ASSERT_TRUE(exported);
    EXPECT_NEAR(exported->baseline_mm, c.exported_baseline, kTol);
    EXPECT_NEAR(exported->x_mm, (210 - 22 * 2.2013299) / 2, kTol);
    // Exactly one line is drawn 0.8 wide, the cover's rule; its coordinates are in the PDF's own
    // units, not millimetres.
    const std::vector<LineOp> rule = probe.lines_of_width(0.8);
    ASSERT_EQ(rule.size(), 1u);
    EXPECT_NEAR(rule[0].x1, 212.59845, kTol);
    EXPECT_NEAR(rule[0].x2, 382.67722, kTol);
    EXPECT_NEAR(rule[0].y1, 441.25525, kTol);
    // The document title is the file's stem, not the first heading.
    EXPECT_NE(probe.pdfinfo().find("Title:           compte-rendu\n"), std::string::npos);
    // Page text is the words joined by single spaces, ending with the "page / total" footer.
    EXPECT_EQ(probe.page_text(2), "Table des matières 1. Titre 2 / 3");
    EXPECT_EQ(probe.page_text(3), "1 Titre corps 3 / 3");
  }
}

// Forty characters are wider than the page, so a centred start would be negative; the title starts
// at 20 mm instead.
TEST(CoverPageTest, ALongTitleStartsAtTheLeftEdge) {
  TempDir dir;
  const std::string name(40, 'T');
  export_markdown(dir.file(name + ".pdf"), "# x");
  PdfProbe probe(dir.file(name + ".pdf"));
  // It runs past the right edge, where text tools no longer see it: the operator tells its start.
  bool found = false;
  // The raw text operators are scanned because the word finder misses text running past the page
  // edge; size 28 picks out the cover title.
  for (const TextOp& op : probe.texts()) {
    if (op.page == 1 && op.size == 28) {
      found = true;
      EXPECT_NEAR(to_mm(op.x), 20, kTol);
      EXPECT_NEAR(from_top_mm(op.y), 128.396098, kTol);
    }
  }
  EXPECT_TRUE(found);
}

TEST(TableOfContentsTest, EntriesNumberedIndentedAndBoldAtLevelOne) {
  TempDir dir;
  // "### Trois" directly under "# Un" is numbered 1.0.1, the skipped level counting as 0. The
  // empty "#" still takes number 2 with no text, and the headings in the list and the quote take
  // 2.1 and 3.
  export_markdown(dir.file("toc.pdf"), "# Un\n\n### Trois\n\n## Deux\n\n#\n\n- ## Dans une liste\n\n> # Cité");
  PdfProbe probe(dir.file("toc.pdf"));
  const struct {
    std::string number;
    double x;
    bool bold;
  } cases[] = {{"1.", 20, true},   {"1.0.1.", 32, false}, {"1.1.", 26, false},
               {"2.", 20, true},   {"2.1.", 26, false},   {"3.", 20, true}};
  const auto title = probe.find("Table");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->baseline_mm, 20 + 5.397492, kTol);
  EXPECT_DOUBLE_EQ(title->size, 18);
  // Entries start below the table's title and step down 5.238742 mm each; every baseline adds the
  // same offset to the entry's top.
  double cursor = 20 + 11.572487;
  for (const auto& c : cases) {
    const auto word = probe.find(c.number);
    ASSERT_TRUE(word) << c.number;
    // Bold is detected by sharing the font resource of the table's title.
    EXPECT_EQ(word->font_resource == title->font_resource, c.bold) << c.number;
    EXPECT_EQ(word->page, 2) << c.number;
    EXPECT_NEAR(word->x_mm, c.x, kTol) << c.number;
    EXPECT_NEAR(word->baseline_mm, cursor + 3.2984674, kTol) << c.number;
    cursor += 5.238742;
  }
  // Headings inside a list or a quote are listed and numbered like the others.
  EXPECT_NE(probe.page_text(2).find("1.1. Deux 2. 2.1. Dans"), std::string::npos) << probe.page_text(2);
  EXPECT_NE(probe.page_text(2).find("2.1. Dans une liste 3. Cité"), std::string::npos) << probe.page_text(2);
}

// The first table page fits 46 entries because the title takes its top; each later page fits 49
// starting at 20 mm, and 96 headings spill one entry onto a third page.
TEST(TableOfContentsTest, FortySixEntriesOnPageTwoThenFortyNine) {
  const struct {
    int headings;
    std::vector<int> entries_per_page;  // pages 2, 3, …
  } cases[] = {
      {46, {46}},
      {50, {46, 4}},
      {95, {46, 49}},
      {96, {46, 49, 1}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    export_markdown(dir.file("toc.pdf"), headings(c.headings), ExportSettings{no_faces(), {}});
    PdfProbe probe(dir.file("toc.pdf"));
    for (std::size_t i = 0; i < c.entries_per_page.size(); ++i) {
      int count = 0;
      double last = 0;
      for (const PlacedWord& word : probe.placed_words()) {
        // An entry is counted by its level-one number: a word ending in "." placed at 20 mm on
        // that page.
        if (word.page == static_cast<int>(i) + 2 && word.text.ends_with(".") && std::abs(word.x_mm - 20) < kTol) {
          ++count;
          last = word.baseline_mm;
        }
      }
      EXPECT_EQ(count, c.entries_per_page[i]) << c.headings << " page " << i + 2;
      // The first table page's entries start under the title at 31.572487 mm, later pages at 20
      // mm.
      const double first = i == 0 ? 31.572487 : 20;
      EXPECT_NEAR(last, first + (count - 1) * 5.238742 + 3.2984674, kTol);
    }
    // The body starts on its own page after the table.
    const auto body = probe.find("1", 1);
    ASSERT_TRUE(body);
    // The body must start on the page right after the last table page.
    EXPECT_EQ(body->page, static_cast<int>(c.entries_per_page.size()) + 2) << c.headings;
    // There is one outline entry per heading, however many pages the table takes.
    EXPECT_EQ(probe.outlines().size(), static_cast<std::size_t>(c.headings));
  }
}

TEST(PageNumbersTest, EveryPageAt172Millimetres) {
  TempDir dir;
  std::string markdown = headings(3);
  // 120 paragraphs push the export past four pages, so several body pages are checked as well as
  // the cover and the table.
  for (int i = 0; i < 120; ++i) markdown += "Paragraphe " + std::to_string(i) + "\n\n";
  export_markdown(dir.file("pages.pdf"), markdown);
  PdfProbe probe(dir.file("pages.pdf"));
  const int total = probe.page_count();
  ASSERT_GT(total, 4);
  for (int page = 1; page <= total; ++page) {
    const std::string number = std::to_string(page);
    bool found = false;
    for (const PlacedWord& word : probe.placed_words()) {
      if (word.page == page && std::abs(word.x_mm - 172) < kTol && word.text == number) {
        found = true;
        // Every page, cover included, carries its number at 172 mm across, on a 287 mm baseline,
        // in size 9.
        EXPECT_NEAR(word.baseline_mm, 287, kTol);
        EXPECT_DOUBLE_EQ(word.size, 9);
      }
    }
    EXPECT_TRUE(found) << page;
    const std::string text = probe.page_text(page);
    EXPECT_TRUE(text.ends_with(number + " / " + std::to_string(total))) << text;
  }
}

// A cover and a table appear only when a level-one heading stands at the top level. As the third
// case shows, headings inside a list or a quote are still numbered in the body but add no pages.
TEST(ExportPdfTest, WithoutTopLevelHeadingsTheBodyStartsOnPageOne) {
  const struct {
    std::string markdown;
    std::string text;
  } cases[] = {
      {"", "1 / 1"},
      {"<div>brut</div>", "1 / 1"},
      {"- # Dans une liste\n\n> ## Dans une citation", "\u2022 1 Dans une liste 1.1 Dans une citation 1 / 1"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    export_markdown(dir.file("corps.pdf"), c.markdown);
    PdfProbe probe(dir.file("corps.pdf"));
    ASSERT_TRUE(probe.qpdf_check_ok());
    EXPECT_EQ(probe.page_count(), 1) << c.markdown;
    EXPECT_EQ(probe.page_text(1), c.text) << c.markdown;
  }
}

// Relative image sources resolve against the folder of the current document "doc.md". An
// unreadable image becomes a text placeholder naming its description and its source.
TEST(ExportPdfTest, ImagesResolveAgainstTheCurrentDocumentsFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "img");
  dir.write("img/a.png", png_image(400, 100));
  export_markdown(dir.file("doc.pdf"), "![a](img/a.png)\n\n![b](img/absent.png)", {}, "", "",
                  dir.file("doc.md"));
  PdfProbe probe(dir.file("doc.pdf"));
  EXPECT_EQ(probe.images().size(), 1u);
  EXPECT_NE(probe.page_text(1).find("[Image manquante : b (img/absent.png)]"), std::string::npos);
}

// As in the HTML export, a failure is the system's message plus "(os error N)", and no missing
// parent folder is created.
TEST(ExportPdfTest, FileFailuresAreSystemErrorTexts) {
  TempDir dir;
  const struct {
    std::string path;
    std::string failure;
  } cases[] = {
      {dir.file("absent/x.pdf"), "No such file or directory (os error 2)"},
      {dir.path().string(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> failure = export_pdf(c.path, "# x", std::nullopt, "", "");
    ASSERT_TRUE(failure) << c.path;
    EXPECT_EQ(*failure, c.failure);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "absent"));
}

// The write system calls this process has made so far; nothing where the kernel keeps no count.
std::optional<long> write_calls() {
  // Reads "key value" pairs; syscw is the process's count of write system calls. Reading stops at
  // the first pair that does not parse, and if syscw has not been seen by then, no count is
  // returned.
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return std::nullopt;
}

// A file between 4097 and 8192 bytes must leave in exactly one write call, so the buffer must hold
// at least 8 KiB. The two noise pictures land in that range.
TEST(ExportPdfTest, TheFileGoesThroughAnEightKibBuffer) {
  if (!write_calls()) GTEST_SKIP() << "no write count in /proc/self/io";
  // Noise does not compress: the file's size follows the picture's.
  const struct {
    std::uint32_t pixels;
    std::size_t at_least, at_most;
  } cases[] = {{1100, 4097, 8192}, {2200, 4097, 8192}};
  for (const auto& c : cases) {
    TempDir dir;
    PdfWriter writer = create_writer("Tampon");
    // One row of c.pixels pixels with three bytes each.
    RgbImage noise{c.pixels, 1, std::vector<std::uint8_t>(c.pixels * 3)};
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : noise.pixels) {
      // A linear congruential step with a fixed seed makes the same noise, and so the same file
      // size, on every run; the top byte of the state is kept.
      state = state * 1103515245 + 12345;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    writer.document->add_image(current_layer(writer), noise, 0, 0, 10, 10);
    // Counts are read just before and after save_writer, so only the writes made by saving fall
    // between them.
    const long before = *write_calls();
    save_writer(writer, dir.file("tampon.pdf"));
    const long calls = *write_calls() - before;
    const std::size_t size = std::filesystem::file_size(dir.path() / "tampon.pdf");
    ASSERT_GE(size, c.at_least);
    ASSERT_LE(size, c.at_most);
    // A file that fits the buffer leaves it in one write.
    EXPECT_EQ(calls, 1) << size << " bytes";
    EXPECT_TRUE(PdfProbe(dir.file("tampon.pdf")).qpdf_check_ok());
  }
}

TEST(ExportPdfTest, AnExistingFileIsReplaced) {
  TempDir dir;
  // The old file is 100000 bytes, so any of its bytes left after the new PDF would show.
  dir.write("old.pdf", std::string(100000, 'x'));
  export_markdown(dir.file("old.pdf"), "court");
  PdfProbe probe(dir.file("old.pdf"));
  ASSERT_TRUE(probe.qpdf_check_ok());
  EXPECT_EQ(probe.page_text(1), "court 1 / 1");
}

// A missing key fails with an error naming it, here "author", before anything is written.
// "current" may be absent, as in the last call, or null. Success replies with the payload "null",
// and a failure's JSON form is the error text as a quoted string.
TEST(ExportPdfCommandTest, ArgumentsAreReadInOrderBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string path = dir.file("cmd.pdf");
  const std::optional<CommandReply> missing =
      dispatch_command("export_pdf", "{\"path\":\"" + path + "\",\"markdown\":\"# a\",\"date\":\"\"}");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  EXPECT_EQ(missing->payload,
            "invalid args `author` for command `export_pdf`: command export_pdf missing required key author");
  EXPECT_FALSE(std::filesystem::exists(path));

  const std::optional<CommandReply> done = dispatch_command(
      "export_pdf", "{\"path\":\"" + path + "\",\"markdown\":\"# a\",\"current\":null,\"author\":\"A\",\"date\":\"\"}");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->ok) << done->payload;
  EXPECT_EQ(done->payload, "null");
  EXPECT_TRUE(PdfProbe(path).qpdf_check_ok());

  const std::optional<CommandReply> failed = dispatch_command(
      "export_pdf", "{\"path\":\"" + dir.file("no/x.pdf") + "\",\"markdown\":\"\",\"author\":\"\",\"date\":\"\"}");
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->json_text(), "\"No such file or directory (os error 2)\"");
}

}  // namespace
}  // namespace pennaro::pdf::testing
