// Image sources, decoding by content, fitting and placement, remote images from a loopback server.
#include "loopback_server.hpp"
#include "pdf_export/image_decode.hpp"
#include "pdf_export/image_path.hpp"
#include "pdf_export/place_image.hpp"
#include "pdf_probe.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace pennaro::pdf::testing {
namespace {

TEST(ImagePathTest, WindowsRules) {
  const struct {
    std::string path;
    bool absolute;
    std::string joined;  // to C:\docs
  } cases[] = {
      {"C:\\img\\a.png", true, "C:\\img\\a.png"},
      {"d:/img/a.png", true, "d:/img/a.png"},
      {"\\\\serveur\\partage\\a.png", true, "\\\\serveur\\partage\\a.png"},
      {"\\img\\a.png", false, "C:\\img\\a.png"},
      {"/img/a.png", false, "C:/img/a.png"},
      {"img/a.png", false, "C:\\docs\\img/a.png"},
      {"/C:/x.png", false, "C:/C:/x.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute) << c.path;
    EXPECT_EQ(join_windows_path("C:\\docs", c.path), c.joined) << c.path;
  }
  EXPECT_EQ(join_windows_path("\\\\srv\\share\\docs", "\\a.png"), "\\\\srv\\share\\a.png");
  EXPECT_EQ(join_windows_path("C:\\docs\\", "a.png"), "C:\\docs\\a.png");
}

TEST(ImagePathTest, SourcesOnThisSystem) {
  const struct {
    std::string source;
    std::optional<std::string> folder;
    bool remote;
    std::string path;
  } cases[] = {
      {"http://h/a.png", "/d", true, ""},
      {"https://h/a.png", "/d", true, ""},
      {"HTTP://h/a.png", "/d", false, "/d/HTTP://h/a.png"},
      {"https:/", "/d", false, "/d/https:/"},
      {"file:///tmp/a.png", "/d", false, "/tmp/a.png"},
      {"file://rel.png", "/d", false, "/d/rel.png"},
      {"img/a.png", "/d/", false, "/d/img/a.png"},
      {"img/a.png", std::nullopt, false, "img/a.png"},
      {"/abs/a.png", "/d", false, "/abs/a.png"},
      {"data:image/png;base64,xx", "/d", false, "/d/data:image/png;base64,xx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_remote_source(c.source), c.remote) << c.source;
    if (!c.remote) {
      EXPECT_EQ(local_image_path(c.source, c.folder), c.path) << c.source;
    }
  }
}

TEST(ImageDecodeTest, FormatsAreRecognisedByContent) {
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<ImageFormat> format;
  } cases[] = {
      {"png", png_image(4, 3), ImageFormat::png},   {"jpeg", jpeg_image(4, 3), ImageFormat::jpeg},
      {"gif", gif_image(4, 3), ImageFormat::gif},   {"webp", webp_image(4, 3), ImageFormat::webp},
      {"bmp", bmp_image(4, 3), ImageFormat::bmp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sniff_image_format(c.bytes), c.format) << c.name;
    const std::optional<RgbImage> image = decode_image(c.bytes);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->width, 4u) << c.name;
    EXPECT_EQ(image->height, 3u) << c.name;
    EXPECT_EQ(image->pixels.size(), 4u * 3u * 3u) << c.name;
  }
  const std::optional<RgbImage> gif = decode_image(gif_image(2, 2));
  ASSERT_TRUE(gif);
  EXPECT_EQ(std::vector<std::uint8_t>(gif->pixels.begin(), gif->pixels.begin() + 3),
            (std::vector<std::uint8_t>{255, 255, 0}));
}

TEST(ImageDecodeTest, AnimatedPicturesGiveTheirFirstFrame) {
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"webp", animated_webp_image(3, 2)}, {"gif", gif_image(3, 2, true)}};
  for (const auto& c : cases) {
    const std::optional<RgbImage> image = decode_image(c.bytes);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 3),
              (std::vector<std::uint8_t>{255, 255, 0}))
        << c.name;
  }
}

TEST(ImageDecodeTest, RefusedContent) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  std::vector<std::uint8_t> damaged = png_image(8, 8);
  damaged.resize(damaged.size() / 2);
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"svg", {svg.begin(), svg.end()}},
      {"tiff", {'I', 'I', 42, 0, 8, 0, 0, 0}},
      {"empty", {}},
      {"damaged png", damaged},
      {"20000 x 20000 RGBA would need 1.6 GB", png_header_only(20000, 20000)},
  };
  for (const auto& c : cases) EXPECT_FALSE(decode_image(c.bytes)) << c.name;
  // The limit is checked before decoding: the same header passes a larger limit and then fails on missing data.
  EXPECT_FALSE(decode_image(png_header_only(100, 100), 100 * 100 * 4 - 1));
}

TEST(ImageDecodeTest, AlphaIsDroppedKeepingTheStoredColour) {
  const std::optional<RgbImage> image = decode_image(png_rgba_image(2, 2, 10, 220, 30, 0));
  ASSERT_TRUE(image);
  EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 3),
            (std::vector<std::uint8_t>{10, 220, 30}));
}

TEST(ImageFitTest, WidthOfTheTextBlockUnlessTooTall) {
  const struct {
    std::uint32_t w, h;
    float indent, width, height;
  } cases[] = {
      {400, 100, 0, 170, 42.5f}, {1000, 500, 0, 160, 80}, {100, 100, 0, 80, 80}, {800, 100, 6, 164, 20.5f}};
  for (const auto& c : cases) {
    const ImageSize size = fit_image(c.w, c.h, c.indent);
    EXPECT_FLOAT_EQ(size.width, c.width) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(size.height, c.height) << c.w << "x" << c.h;
  }
}

TEST(PlaceImageTest, DrawnAtTheCursorOrOnANewPage) {
  const struct {
    float cursor;
    std::uint32_t w, h;
    float indent;
    std::size_t pages;
    float top, cursor_after;
  } cases[] = {
      {20, 400, 100, 0, 1, 20, 64.5f},
      {200, 1000, 500, 0, 2, 20, 102},
      {195, 1000, 500, 0, 1, 195, 277},
      {30, 800, 100, 6, 1, 30, 52.5f},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("pic.png", png_image(static_cast<int>(c.w), static_cast<int>(c.h)));
    PdfWriter writer = create_writer("Image");
    writer.cursor = c.cursor;
    ASSERT_TRUE(place_image(writer, "pic.png", dir.path().string(), c.indent));
    EXPECT_EQ(writer.pages.size(), c.pages);
    EXPECT_FLOAT_EQ(writer.cursor, c.cursor_after);
    save_writer(writer, dir.file("image.pdf"));
    PdfProbe probe(dir.file("image.pdf"));
    ASSERT_EQ(probe.images().size(), 1u);
    const ImageOp& op = probe.images()[0];
    const ImageSize size = fit_image(c.w, c.h, c.indent);
    EXPECT_EQ(op.page, static_cast<int>(c.pages));
    EXPECT_NEAR(to_mm(op.x), 20 + c.indent, 1e-3);
    EXPECT_NEAR(from_top_mm(op.y + op.h), c.top, 1e-3);
    EXPECT_NEAR(to_mm(op.w), size.width, 1e-3);
    EXPECT_NEAR(to_mm(op.h), size.height, 1e-3);
  }
}

TEST(PlaceImageTest, LocalFilesByContentAndFailuresLeaveTheWriterAlone) {
  TempDir dir;
  dir.write("photo.jpg", png_image(10, 10));  // a PNG under a JPEG name
  dir.write("dessin.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  dir.write("transparent.png", png_rgba_image(3, 3, 200, 0, 0, 0));
  PdfWriter writer = create_writer("Fichiers");
  const std::string folder = dir.path().string();
  EXPECT_TRUE(place_image(writer, "photo.jpg", folder, 0));
  EXPECT_TRUE(place_image(writer, "file://" + dir.file("transparent.png"), std::nullopt, 0));
  const float cursor = writer.cursor;
  const std::size_t pages = writer.pages.size();
  for (const std::string source : {"dessin.svg", "absent.png", "", "HTTP://127.0.0.1:1/x.png", "data:image/png,x"}) {
    EXPECT_FALSE(place_image(writer, source, folder, 0)) << source;
    EXPECT_FLOAT_EQ(writer.cursor, cursor) << source;
    EXPECT_EQ(writer.pages.size(), pages) << source;
  }
  save_writer(writer, dir.file("files.pdf"));
  PdfProbe probe(dir.file("files.pdf"));
  const std::string list = probe.pdfimages_list();
  // Two opaque RGB images of 8 bits, no soft mask.
  EXPECT_NE(list.find("image      10    10  rgb     3   8  image  no"), std::string::npos) << list;
  EXPECT_NE(list.find("image       3     3  rgb     3   8  image  no"), std::string::npos) << list;
  EXPECT_EQ(list.find("smask"), std::string::npos) << list;
}

TEST(RemoteImageTest, LoopbackReplies) {
  std::vector<std::uint8_t> oversized = png_image(5, 5);
  oversized.resize(20971520 + 4096, 0);  // the picture, then padding past the body limit
  LoopbackServer server({
      {"/a.png", CannedReply::with(200, png_image(6, 3))},
      {"/a.jpg", CannedReply::with(200, jpeg_image(6, 3))},
      {"/a.gif", CannedReply::with(200, gif_image(6, 3))},
      {"/a.webp", CannedReply::with(200, webp_image(6, 3))},
      {"/a.bmp", CannedReply::with(200, bmp_image(6, 3))},
      {"/gone.png", CannedReply::with(404, png_image(6, 3))},
      {"/error.png", CannedReply::with(500, png_image(6, 3))},
      {"/page.html", CannedReply::with(200, {'<', 'h', 't', 'm', 'l', '>'})},
      {"/big.png", CannedReply::with(200, oversized)},
      {"/moved.png", CannedReply::redirect("/a.png")},
      {"/to-file.png", CannedReply::redirect("file:///etc/hostname")},
  });
  const struct {
    std::string path;
    bool placed;
  } cases[] = {
      {"/a.png", true},       {"/a.jpg", true},      {"/a.gif", true},     {"/a.webp", true},
      {"/a.bmp", true},       {"/gone.png", false},  {"/error.png", false}, {"/page.html", false},
      {"/big.png", true},     {"/missing", false},   {"/moved.png", true}, {"/to-file.png", false},
  };
  for (const auto& c : cases) {
    PdfWriter writer = create_writer("Distant");
    EXPECT_EQ(place_image(writer, server.url(c.path), std::nullopt, 0), c.placed) << c.path;
    EXPECT_FLOAT_EQ(writer.cursor, c.placed ? 20 + 80 + 2 : 20) << c.path;  // 6 x 3 px: 160 x 80 mm
  }
  const std::optional<std::vector<std::uint8_t>> capped = fetch_remote_bytes(server.url("/big.png"));
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->size(), 20971520u);
}

TEST(RemoteImageTest, AReplyThatNeverComesEndsWithTheTimeLimit) {
  LoopbackServer server({{"/slow.png", CannedReply::silence()}});
  PdfWriter writer = create_writer("Lent");
  EXPECT_FALSE(place_image(writer, server.url("/slow.png"), std::nullopt, 0));
  EXPECT_FLOAT_EQ(writer.cursor, 20);
}

TEST(RemoteImageTest, NobodyListening) {
  PdfWriter writer = create_writer("Personne");
  EXPECT_FALSE(place_image(writer, "http://127.0.0.1:1/x.png", std::nullopt, 0));
}

}  // namespace
}  // namespace pennaro::pdf::testing
