/*
 * Checks the HTML export end to end. export_html writes a whole page to a file and returns an
 * empty optional on success or an error text on failure. render_export_page builds the same page
 * in memory from five inputs: the output path, the Markdown, the current document path, an
 * inline-images flag and an optional stylesheet path. Expected pages come from fixture files
 * stored beside this source, with the built-in stylesheet spliced into the page template's
 * "{stylesheet}" placeholder. Each test makes its own TempFolder, so files written by one test
 * never reach another.
 */
#include "html_export/export_html.hpp"
#include "html_export/page_frame.hpp"
#include "html_export/temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace pennaro {
namespace {

using testing::read_file_bytes;
using testing::TempFolder;

// Fixtures are found relative to this source file through __FILE__, so the tests find them
// whatever the working folder is; a fixture that cannot be opened reads as an empty string, and
// the comparison then fails.
std::string fixture(const char* name) {
  return read_file_bytes((std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string());
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The length and the count of line feeds narrow down a mismatch before the byte-for-byte
// comparison with the fixture.
TEST(BuiltinStylesheet, MatchesTheFixtureByteForByte) {
  EXPECT_EQ(builtin_stylesheet().size(), 1160u);
  EXPECT_EQ(std::count(builtin_stylesheet().begin(), builtin_stylesheet().end(), '\n'), 21);
  EXPECT_EQ(builtin_stylesheet(), fixture("builtin.css"));
}

TEST(ExportHtml, WritesTheWholePageByteForByte) {
  TempFolder folder;
  std::string path = folder.path("rapport.final.html");
  // The Markdown holds a heading, a superscript and a subscript, so the fixture also pins the
  // pre-pass output inside the page frame.
  ASSERT_EQ(export_html(path, "# Titre\n\nx^2^ et H~2~O\n", std::nullopt, false, std::nullopt), std::nullopt);
  std::string expected = fixture("page_frame.html");
  // 12 is the length of "{stylesheet}", so only the placeholder is replaced; if the template
  // lacked it, find would return npos and replace would throw std::out_of_range.
  expected.replace(expected.find("{stylesheet}"), 12, fixture("builtin.css"));
  EXPECT_EQ(read_file_bytes(path), expected);
}

// The title is the file name's stem, "a<b&c", and must reach <title> escaped; an empty document
// leaves a single blank line between the body tags.
TEST(ExportHtml, TitleIsEscaped) {
  TempFolder folder;
  std::string path = folder.path("a<b&c.html");
  ASSERT_EQ(export_html(path, "", std::nullopt, false, std::nullopt), std::nullopt);
  std::string page = read_file_bytes(path);
  EXPECT_TRUE(contains(page, "\n<title>a&lt;b&amp;c</title>\n")) << page;
  EXPECT_TRUE(contains(page, "</head><body>\n\n</body></html>\n"));
}

TEST(ExportHtml, RendersTheGithubFlavouredForms) {
  // One document gathers an aligned table, a task list, a fence with an extra info word,
  // strikethrough, an ordered list starting at 3, raw HTML and a bare address, and each
  // expectation checks one rendered form.
  std::string page = render_export_page("/t/x.html",
                                        "| g | c | d |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n\n"
                                        "- [x] fait\n- [ ] non\n\n"
                                        "```json extra\n{}\n```\n\n"
                                        "~~barré~~ et ~un~\n\n"
                                        "3. trois\n\n"
                                        "<div class=\"brut\">x</div>\n\n"
                                        "www.example.test\n",
                                        std::nullopt, false, std::nullopt);
  EXPECT_TRUE(contains(page, "<th style=\"text-align: left\">g</th>")) << page;
  EXPECT_TRUE(contains(page, "<td style=\"text-align: center\">2</td>"));
  EXPECT_TRUE(contains(page, "<td style=\"text-align: right\">3</td>"));
  EXPECT_TRUE(contains(page, "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> fait"));
  EXPECT_TRUE(contains(page, "<input type=\"checkbox\" disabled=\"\" /> non"));
  // Only the first info word becomes the language class; "extra" does not appear.
  EXPECT_TRUE(contains(page, "<pre><code class=\"language-json\">{}\n</code></pre>"));
  // "~~" reaches the parser and is struck; the single tildes became a subscript first.
  EXPECT_TRUE(contains(page, "<del>barré</del> et <sub>un</sub>"));
  EXPECT_TRUE(contains(page, "<ol start=\"3\">"));
  EXPECT_TRUE(contains(page, "<div class=\"brut\">x</div>"));
  // No autolinking of bare addresses.
  EXPECT_TRUE(contains(page, "<p>www.example.test</p>"));
}

// Fenced lines are spared by the pre-pass, so the carets reach the code block unchanged.
TEST(ExportHtml, FencedLinesKeepTheirCarets) {
  std::string page = render_export_page("/t/x.html", "```\nx^2^\n```\n", std::nullopt, false, std::nullopt);
  EXPECT_TRUE(contains(page, "<pre><code>x^2^\n</code></pre>"));
}

// The image folder is the parent of the current document "note.md". With the flag on, the PNG
// becomes a data URL; with it off, the source stays as written.
TEST(ExportHtml, InlinesImagesFromTheDocumentFolderOnlyWhenAsked) {
  TempFolder folder;
  folder.write("logo.png", testing::kTinyPng);
  std::string current = folder.path("note.md");
  std::string inlined = render_export_page(folder.path("out.html"), "![logo](logo.png)", current, true, std::nullopt);
  EXPECT_TRUE(contains(
      inlined, "<img src=\"data:image/png;base64," + std::string(testing::kTinyPngBase64) + "\" alt=\"logo\" />"))
      << inlined;
  std::string kept = render_export_page(folder.path("out.html"), "![logo](logo.png)", current, false, std::nullopt);
  EXPECT_TRUE(contains(kept, "<img src=\"logo.png\" alt=\"logo\" />")) << kept;
}

TEST(ExportHtml, UserStylesheetReplacesTheBuiltInOneWhenReadable) {
  TempFolder folder;
  std::string css = folder.write("theme.css", "body { color: red; } /* é */\n");
  std::string not_utf8 = folder.write("latin1.css", "body { font-family: \"Caf\xe9\"; }");
  // Cuts out the text between "<style>" and "</style>"; 7 is the length of "<style>".
  auto sheet_of = [&](std::optional<std::string> css_path) {
    std::string page = render_export_page("/t/x.html", "x", std::nullopt, false, css_path);
    std::size_t open = page.find("<style>") + 7;
    return page.substr(open, page.find("</style>") - open);
  };
  EXPECT_EQ(sheet_of(css), "body { color: red; } /* é */\n");
  // An empty file is a readable stylesheet: it replaces the built-in one.
  EXPECT_EQ(sheet_of(folder.write("empty.css", "")), "");
  // Every other case falls back to the built-in sheet: a missing file, a file that is not valid
  // UTF-8, a folder, an empty path and no path at all.
  EXPECT_EQ(sheet_of(folder.path("missing.css")), builtin_stylesheet());
  EXPECT_EQ(sheet_of(not_utf8), builtin_stylesheet());
  EXPECT_EQ(sheet_of(folder.folder()), builtin_stylesheet());
  EXPECT_EQ(sheet_of(std::string()), builtin_stylesheet());
  EXPECT_EQ(sheet_of(std::nullopt), builtin_stylesheet());
}

// The old file is 10000 bytes, longer than the new page, so the ends_with check shows the file was
// truncated and not written over in place.
TEST(ExportHtml, OverwritesAnExistingFile) {
  TempFolder folder;
  std::string path = folder.write("out.html", std::string(10000, 'x'));
  ASSERT_EQ(export_html(path, "a", std::nullopt, false, std::nullopt), std::nullopt);
  std::string page = read_file_bytes(path);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  EXPECT_TRUE(page.ends_with("<p>a</p>\n\n</body></html>\n"));
}

// Failures read as the system's message followed by "(os error N)", and a failed export must not
// create the missing parent folder.
TEST(ExportHtml, FailsWithTheSystemErrorTextWhenTheFileCannotBeCreated) {
  TempFolder folder;
  EXPECT_EQ(export_html(folder.path("absent/out.html"), "a", std::nullopt, false, std::nullopt),
            "No such file or directory (os error 2)");
  EXPECT_EQ(export_html(folder.folder(), "a", std::nullopt, false, std::nullopt), "Is a directory (os error 21)");
  EXPECT_FALSE(std::filesystem::exists(folder.path("absent")));
}

TEST(ExportHtml, ADeviceDestinationIsRefusedBeforeAnyWrite) {
  // A device could swallow the page or never return: it is refused with the file commands' text.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The check runs only where /dev/full exists; otherwise the test is skipped.
  EXPECT_EQ(export_html("/dev/full", "a", std::nullopt, false, std::nullopt), "not a regular file (os error 22)");
}

}  // namespace
}  // namespace pennaro
