#include "html_export/inline_images.hpp"
#include "html_export/base64.hpp"
#include "html_export/temp_folder.hpp"
#include "html_export/thread_time.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace pennaro {
namespace {

using testing::time_over_floor;

using testing::kTinyPng;
using testing::kTinyPngBase64;

TEST(Base64, EncodesTheStandardVectors) {
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {kTinyPng, kTinyPngBase64},
  };
  for (const auto& [bytes, text] : vectors) EXPECT_EQ(base64_encode(bytes), text);
}

TEST(ImageMimeType, FollowsTheTableInAnyCase) {
  const std::pair<std::string_view, std::optional<std::string_view>> types[] = {
      {"png", "image/png"}, {"JPG", "image/jpeg"},  {"jpeg", "image/jpeg"},
      {"gif", "image/gif"}, {"WebP", "image/webp"}, {"svg", "image/svg+xml"},
      {"bmp", "image/bmp"}, {"tiff", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [extension, mime] : types) EXPECT_EQ(image_mime_type(extension), mime) << extension;
}

class InlineImages : public ::testing::Test {
 protected:
  InlineImages() {
    folder.write("logo.png", kTinyPng);
    folder.write("LOGO.PNG", kTinyPng);
    folder.write("photo.tiff", kTinyPng);
    folder.write("sans_extension", kTinyPng);
  }
  std::string inline_here(std::string_view text) { return inline_images(text, folder.folder()); }
  std::string data_url() const { return "data:image/png;base64," + std::string(kTinyPngBase64); }

  testing::TempFolder folder;
};

TEST_F(InlineImages, RelativeSourceIsReadFromTheImageFolder) {
  EXPECT_EQ(inline_here("![logo](logo.png)"), "![logo](" + data_url() + ")");
  EXPECT_EQ(inline_here("![](LOGO.PNG)"), "![](" + data_url() + ")");
}

TEST_F(InlineImages, AbsoluteAndFileUrlSourcesIgnoreTheFolder) {
  std::string absolute = folder.path("logo.png");
  EXPECT_EQ(inline_images("![a](" + absolute + ")", std::nullopt), "![a](" + data_url() + ")");
  EXPECT_EQ(inline_images("![a](file://" + absolute + ")", "/nowhere"), "![a](" + data_url() + ")");
}

TEST_F(InlineImages, SourcesThatAreNotReadableKnownImagesStayAsWritten) {
  for (std::string_view text : {
           "![x](http://example.test/logo.png)",
           "![x](https://example.test/logo.png)",
           "![x](data:image/png;base64,AAAA)",
           "![x](photo.tiff)",
           "![x](sans_extension)",
           "![x](missing.png)",
           "![x](file://missing.png)",
           "![logo](logo.png \"titre\")",
       }) {
    EXPECT_EQ(inline_here(text), text);
  }
}

TEST_F(InlineImages, ScanIsTextualAndKeepsTheRest) {
  // The text around images, accents included, goes through unchanged.
  EXPECT_EQ(inline_here("é ![a](logo.png) à !x ![b](logo.png)"),
            "é ![a](" + data_url() + ") à !x ![b](" + data_url() + ")");
  // "]" not followed by "(": the "!" is copied and the scan moves on.
  EXPECT_EQ(inline_here("![a]b](logo.png) ![c](logo.png)"), "![a]b](logo.png) ![c](" + data_url() + ")");
  // A missing ")" takes everything up to the next one as the source, hiding the later image.
  std::string unclosed = "![a](logo.png\n\nsuite ![b](logo.png)";
  EXPECT_EQ(inline_here(unclosed), unclosed);
  // The description may run over lines; no closing "]" at all leaves the text alone.
  EXPECT_EQ(inline_here("![a\nb](logo.png)"), "![a\nb](" + data_url() + ")");
  EXPECT_EQ(inline_here("![a(logo.png)"), "![a(logo.png)");
}

TEST_F(InlineImages, TargetsBetweenAngleBracketsAreReadWithoutThem) {
  folder.write("mon logo.png", kTinyPng);
  EXPECT_EQ(inline_here("![a](<mon logo.png>)"), "![a](" + data_url() + ")");
  EXPECT_EQ(inline_here("![a](<logo.png>)"), "![a](" + data_url() + ")");
  EXPECT_EQ(inline_images("![a](<file://" + folder.path("mon logo.png") + ">)", std::nullopt),
            "![a](" + data_url() + ")");
  // Unreadable: kept exactly as written, brackets included.
  EXPECT_EQ(inline_here("![a](<absent.png>)"), "![a](<absent.png>)");
}

TEST_F(InlineImages, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo(folder.path("tube.png").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path("dossier.png"));
  // Neither waits for a writer nor reads without end.
  for (std::string_view text : {"![a](tube.png)", "![a](dossier.png)", "![a](/dev/zero.png)", "![a](/dev/zero)"}) {
    EXPECT_EQ(inline_here(text), text);
  }
}

// Unclosed "![" over and over: each used to look for its "]" (or its ")") to the end of the text.
// Ten times the text may take at most fifteen times the time (against a linear floor).
TEST_F(InlineImages, TimeGrowsInProportionToTheText) {
  const auto repeated = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text + "]";
  };
  const auto inline_unchanged = [&](const std::string& text) { EXPECT_EQ(inline_here(text), text); };
  for (std::string_view piece : {"![a", "![a]", "![a](", "!["}) {
    const double small = time_over_floor(repeated(piece, 20000), inline_unchanged);
    const double large = time_over_floor(repeated(piece, 200000), inline_unchanged);
    EXPECT_LE(large * 10, 15 * small) << piece;
  }
}

TEST_F(InlineImages, RelativeSourceWithoutFolderResolvesAgainstTheWorkingFolder) {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.folder());
  std::string out = inline_images("![a](logo.png)", std::nullopt);
  std::filesystem::current_path(before);
  EXPECT_EQ(out, "![a](" + data_url() + ")");
}

}  // namespace
}  // namespace pennaro
