// Image sources, decoding by content, the image streams of the file, fitting and placement, remote images
// from a loopback server.
#include "image_fixtures.hpp"
#include "loopback_server.hpp"
#include "pdf_export/image_decode.hpp"
#include "pdf_export/image_decoders.hpp"
#include "pdf_export/image_path.hpp"
#include "pdf_export/image_streams.hpp"
#include "pdf_export/place_image.hpp"
#include "pdf_probe.hpp"
#include "platform/bounded_read.hpp"
#include "test_support.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pennaro::pdf::testing {
namespace {

// Each case checks both whether the path counts as absolute and how it joins onto C:\docs.
// Drive-letter and UNC paths stand alone. A path rooted with a slash or backslash takes only the
// base's drive. A relative path is appended after a backslash and keeps its own separators.
// "/C:/x.png" counts as rooted, not as a drive path, so it lands under C:.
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
  // A rooted path joined to a UNC base keeps the server and share as its root.
  EXPECT_EQ(join_windows_path("\\\\srv\\share\\docs", "\\a.png"), "\\\\srv\\share\\a.png");
  // A base that already ends in a backslash does not get a second one.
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
    // Remote rows carry an empty path, so local resolution is only checked for the others.
    if (!c.remote) {
      EXPECT_EQ(local_image_path(c.source, c.folder), c.path) << c.source;
    }
  }
}

// Each fixture is recognised by its bytes, not by a name. Decoding always yields packed RGB: 4 x 3
// pixels at 3 bytes each give 36 bytes, whatever channels the source had.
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
  // The GIF fixture's first pixel must decode to yellow, which checks both the palette lookup and
  // the channel order.
  const std::optional<RgbImage> gif = decode_image(gif_image(2, 2));
  ASSERT_TRUE(gif);
  EXPECT_EQ(std::vector<std::uint8_t>(gif->pixels.begin(), gif->pixels.begin() + 3),
            (std::vector<std::uint8_t>{255, 255, 0}));
}

// Both animated fixtures must decode to the 3 x 2 size and yellow first pixel of their first
// frame.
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

// Little-endian fields of a hand-made BMP.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // Writes the low byte first: 0x1234 with bytes = 2 gives 0x34, 0x12.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP with a 40-byte header; `extra` (masks, palette) sits between the header and the rows.
std::vector<std::uint8_t> bmp_file(std::int32_t w, std::int32_t h, int depth, std::uint32_t compression,
                                   const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& rows,
                                   std::uint32_t colours_used = 0) {
  std::vector<std::uint8_t> out = {'B', 'M'};
  // The pixel offset skips the 54 header bytes and `extra`. The file-size field then adds the
  // rows.
  const auto offset = static_cast<std::uint32_t>(54 + extra.size());
  put_le(out, offset + static_cast<std::uint32_t>(rows.size()), 4);
  put_le(out, 0, 4);
  put_le(out, offset, 4);
  put_le(out, 40, 4);
  put_le(out, static_cast<std::uint32_t>(w), 4);
  // A negative height keeps its two's-complement bits, which is how the tests build top-down
  // files.
  put_le(out, static_cast<std::uint32_t>(h), 4);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(depth), 2);
  // The tests pass 0 for plain rows, 1 for the run-length case, and 3 or 6 for the cases whose
  // masks sit in `extra`.
  put_le(out, compression, 4);
  put_le(out, static_cast<std::uint32_t>(rows.size()), 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  // The number of palette entries the header claims.
  put_le(out, colours_used, 4);
  put_le(out, 0, 4);
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A JPEG whose frame header claims another size, its data left as it is.
std::vector<std::uint8_t> with_jpeg_size(std::vector<std::uint8_t> jpeg, std::uint16_t w, std::uint16_t h) {
  // Starts past the two start-of-image bytes and stops while i + 8 is still inside the vector.
  // Only the first baseline (C0) or progressive (C2) frame header found is changed.
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // Height and then width follow the two marker bytes, the two length bytes and one precision
      // byte, each stored big-endian: 65000 becomes 0xFD, 0xE8.
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return jpeg;
}

TEST(ImageDecodeTest, RefusedContent) {
  // None of these may decode. They cover formats outside the supported set, empty or cut-off data,
  // headers whose claimed size exceeds the memory limit, and malformed tables, palettes, masks or
  // depths.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  std::vector<std::uint8_t> damaged = png_image(8, 8);
  // Half a PNG: the header still parses but the data ends early.
  damaged.resize(damaged.size() / 2);
  std::vector<std::uint8_t> truncated_jpeg = jpeg_image(64, 64);
  // Dropping the last 40 bytes removes the tail of the scan data along with the end-of-image
  // marker.
  truncated_jpeg.resize(truncated_jpeg.size() - 40);
  std::vector<std::uint8_t> huge_gif = gif_image(2, 2);
  // Bytes 6 to 9 are the GIF screen's little-endian width and height.
  huge_gif[6] = huge_gif[7] = huge_gif[8] = huge_gif[9] = 0xFF;  // a 65535 x 65535 screen
  // Two BGR0 palette entries for the palette cases.
  const std::vector<std::uint8_t> palette = bytes_of({0, 0, 255, 0, 0, 255, 0, 0});
  // In the rows case, 4 x 4 at 24 bits needs 12 bytes per row, 48 in all, and only 47 are given.
  // The palette case claims 3 colours for a 1-bit depth, which can index only 2. In the masks
  // case, red and green share the mask 0xFF00.
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"svg", {svg.begin(), svg.end()}},
      {"tiff", {'I', 'I', 42, 0, 8, 0, 0, 0}},
      {"icon", {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0}},
      {"empty", {}},
      {"damaged png", damaged},
      {"20000 x 20000 RGBA would need 1.6 GB", png_header_only(20000, 20000)},
      {"Huffman table counts past 256", bytes_of({0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x16, 0x00, 0xFF, 0xD9})},
      {"frame and scan with no tables",
       bytes_of({0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x25, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22, 0x01,
                 0x00, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xDA, 0x00, 0x0C, 0x03})},
      {"truncated jpeg", truncated_jpeg},
      {"jpeg claiming 65000 x 65000", with_jpeg_size(jpeg_image(16, 16), 65000, 65000)},
      {"gif whose screen needs 34 GB", huge_gif},
      {"gif with no picture", bytes_of({'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B})},
      {"54-byte bmp header claiming 10000 x 10000", bmp_file(10000, 10000, 24, 0, {}, {})},
      {"bmp rows past the end of the file", bmp_file(4, 4, 24, 0, {}, std::vector<std::uint8_t>(47))},
      {"run-length bmp", bmp_file(2, 2, 8, 1, palette, std::vector<std::uint8_t>(8), 2)},
      {"bmp palette larger than its depth", bmp_file(2, 2, 1, 0, palette, std::vector<std::uint8_t>(8), 3)},
      {"bmp of zero width", bmp_file(0, 2, 24, 0, {}, std::vector<std::uint8_t>(8))},
      {"bmp of 3 bits", bmp_file(2, 2, 3, 0, {}, std::vector<std::uint8_t>(8))},
      {"bmp masks overlapping", bmp_file(1, 1, 32, 3, bytes_of({0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}),
                                         std::vector<std::uint8_t>(4))},
      {"damaged webp", {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' ', 4, 0, 0, 0, 1, 2, 3, 4}},
  };
  // Both the pixel decoder and load_picture, which can keep JPEG bytes untouched, must refuse
  // every case.
  for (const auto& c : cases) {
    EXPECT_FALSE(decode_image(c.bytes)) << c.name;
    EXPECT_FALSE(load_picture(c.bytes)) << c.name;
  }
  // The limit is checked before decoding: the same header passes a larger limit and then fails on missing data.
  EXPECT_FALSE(decode_image(png_header_only(100, 100), 100 * 100 * 4 - 1));
  // A JPEG is refused at exactly its 30000 RGB bytes, so the decoder charges more than three bytes
  // per pixel against the limit. Ten per pixel is enough.
  EXPECT_FALSE(decode_image(jpeg_image(100, 100), 100 * 100 * 3));
  EXPECT_TRUE(decode_image(jpeg_image(100, 100), 100 * 100 * 10));
}

TEST(ImageDecodeTest, BmpLayouts) {
  const std::vector<std::uint8_t> palette = bytes_of({0, 0, 255, 0, 255, 0, 0, 0});  // red, blue (BGR0)
  // BMP samples are stored blue, green, red. Top-down, the first stored row {0, 0, 255} is the top
  // and reads as red; bottom-up, the second row is the top and reads as blue. The 8-bit row's
  // first index is 1, which is blue. In the 1-bit row 0x40 the leading bit is 0, so the first
  // pixel takes entry 0, red.
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> top_left;
    bool alpha;
  } cases[] = {
      {"24-bit top-down", bmp_file(1, -2, 24, 0, {}, bytes_of({0, 0, 255, 0, 255, 0, 0, 0})), {255, 0, 0}, false},
      {"24-bit bottom-up", bmp_file(1, 2, 24, 0, {}, bytes_of({0, 0, 255, 0, 255, 0, 0, 0})), {0, 0, 255}, false},
      {"8-bit palette", bmp_file(2, 1, 8, 0, palette, bytes_of({1, 0, 0, 0}), 2), {0, 0, 255}, false},
      {"1-bit palette", bmp_file(2, 1, 1, 0, palette, bytes_of({0x40, 0, 0, 0}), 2), {255, 0, 0}, false},
      {"16-bit 5-6-5 masks", bmp_file(1, 1, 16, 3, bytes_of({0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}),
                                       bytes_of({0x00, 0xF8, 0, 0})),
       {255, 0, 0}, false},
      {"32-bit with an alpha mask", bmp_file(1, 1, 32, 6,
                                             bytes_of({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF}),
                                             bytes_of({10, 20, 30, 0x80})),
       {30, 20, 10}, true},
  };
  // The 5-6-5 pixel 0xF800 fills only the red mask. The 32-bit pixel 0x801E140A splits by its
  // masks into red 0x1E (30), green 20 and blue 10. Its alpha 0x80 is not opaque, so a mask is
  // kept.
  for (const auto& c : cases) {
    const std::optional<RgbImage> image = decode_image(c.bytes);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + 3), c.top_left) << c.name;
    EXPECT_EQ(!image->alpha.empty(), c.alpha) << c.name;
  }
}

TEST(ImageDecodeTest, AlphaIsKeptApartFromTheStoredColour) {
  // A wholly transparent 2 x 2 picture. Its colour stays as stored, not blended with any
  // background, and alpha holds one byte per pixel.
  const std::optional<RgbImage> clear = decode_image(png_rgba_image(2, 2, 10, 220, 30, 0));
  ASSERT_TRUE(clear);
  EXPECT_EQ(std::vector<std::uint8_t>(clear->pixels.begin(), clear->pixels.begin() + 3),
            (std::vector<std::uint8_t>{10, 220, 30}));
  EXPECT_EQ(clear->alpha, std::vector<std::uint8_t>(4, 0));
  // An alpha channel that is opaque everywhere gives no mask.
  const std::optional<RgbImage> opaque = decode_image(png_rgba_image(2, 2, 10, 220, 30, 255));
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->alpha.empty());
}

TEST(ImageDecodeTest, GifTransparencyAndFramesOffTheScreen) {
  // A graphic control block making index 1 (the frame's only colour) transparent, before the frame.
  std::vector<std::uint8_t> clear = gif_image(3, 2);
  const std::vector<std::uint8_t> control = bytes_of({0x21, 0xF9, 4, 1, 0, 0, 1, 0});
  // Offset 19 is taken as the start of the fixture's frame descriptor, so the control block lands
  // just before it. The frame's left position is changed at offset 20 below.
  clear.insert(clear.begin() + 19, control.begin(), control.end());
  const std::optional<RgbImage> image = decode_image(clear);
  ASSERT_TRUE(image);
  // All six pixels use the transparent index, so every alpha byte is 0.
  EXPECT_EQ(image->alpha, std::vector<std::uint8_t>(6, 0));
  // A frame placed past the screen's edge is cut to the screen; what it leaves uncovered is transparent.
  std::vector<std::uint8_t> shifted = gif_image(2, 2);
  shifted[6] = 3;    // screen 3 wide
  shifted[19 + 1] = 2;  // frame at x = 2: its second column lies off the screen
  const std::optional<RgbImage> cut = decode_image(shifted);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->width, 3u);
  // Each screen row reads 0, 0, 255. Columns 0 and 1 lie outside the frame and stay clear; column
  // 2 is the frame's first column.
  EXPECT_EQ(cut->alpha, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255}));
}

// load_picture keeps a plain JPEG as its unchanged bytes, with size and component count read from
// the header. With no EXIF block the orientation is 1.
TEST(ImageDecodeTest, JpegsKeepTheirBytesWhenTheFileCanHoldThem) {
  const std::vector<std::uint8_t> rgb = jpeg_image(16, 8);
  const std::optional<Picture> picture = load_picture(rgb);
  ASSERT_TRUE(picture);
  const auto* jpeg = std::get_if<JpegImage>(&picture->content);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->bytes, rgb);
  EXPECT_EQ(jpeg->width, 16u);
  EXPECT_EQ(jpeg->components, 3);
  EXPECT_EQ(picture->orientation, 1);
  // decode_image always gives pixels.
  const std::optional<RgbImage> pixels = decode_image(rgb);
  ASSERT_TRUE(pixels);
  // Lossy coding shifts samples slightly, hence the tolerance of 6 around the fixture's colour.
  EXPECT_NEAR(pixels->pixels[0], 30, 6);
  EXPECT_NEAR(pixels->pixels[2], 200, 6);
}

// Stray bytes before a marker, as some cameras write them, leave every sample intact: the photo is kept.
TEST(ImageDecodeTest, StrayBytesBeforeAMarkerKeepThePhoto) {
  std::vector<std::uint8_t> photo = jpeg_image(16, 8);
  ASSERT_GE(photo.size(), 2u);
  // Between the first segment after the start marker and the next one.
  const std::size_t after_segment = 4 + (std::size_t{photo[4]} << 8 | photo[5]);
  photo.insert(photo.begin() + static_cast<std::ptrdiff_t>(after_segment), {0x00, 0x17, 0x2A});
  const std::optional<RgbImage> pixels = decode_image(photo);
  ASSERT_TRUE(pixels);
  EXPECT_NEAR(pixels->pixels[0], 30, 6);
  // load_picture must accept it too, not only the pixel decoder.
  EXPECT_TRUE(load_picture(photo));
}

TEST(ImageDecodeTest, ExifOrientation) {
  // Orientations 5 to 8 swap the axes, so the stored 30 x 10 picture stands 10 wide.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::optional<Picture> picture =
        load_picture(encode_jpeg(30, 10, 3, std::vector<std::uint8_t>(30 * 10 * 3, 90), {false, orientation}));
    ASSERT_TRUE(picture) << orientation;
    EXPECT_EQ(picture->orientation, orientation);
    EXPECT_EQ(picture->upright_width(), orientation >= 5 ? 10u : 30u) << orientation;
  }
  // The same single-entry directory in big-endian ("MM") byte order yields 6.
  const std::uint8_t big_endian[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                     0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(decoders::exif_orientation(big_endian), 6);
  // A directory offset of 0xFFFF lies beyond these 14 bytes, so the default 1 comes back.
  const std::uint8_t directory_past_the_end[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(decoders::exif_orientation(directory_past_the_end), 1);
  // A stored value of 9, outside 1 to 8, also falls back to 1.
  const std::uint8_t out_of_range[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                       0x12, 0x01, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(decoders::exif_orientation(out_of_range), 1);
}

TEST(ImageMatrixTest, StoredCornersLandWhereTheUprightPictureHasThem) {
  // The rectangle (10, 20) 4 x 2 pt; where the stored top-left and top-right corners go.
  const PointPt tl{10, 22}, tr{14, 22}, bl{10, 20}, br{14, 20};
  // For orientation 6, the stored top-left lands at the upright top-right (14, 22), and the stored
  // top-right lands at the bottom-right (14, 20).
  const struct {
    int orientation;
    PointPt top_left, top_right;
  } cases[] = {{1, tl, tr}, {2, tr, tl}, {3, br, bl}, {4, bl, br}, {5, tl, bl}, {6, tr, br}, {7, br, tr}, {8, bl, tl}};
  for (const auto& c : cases) {
    std::istringstream in(image_matrix(10, 20, 4, 2, static_cast<ImageOrientation>(c.orientation)));
    // The matrix is read as six numbers a b c d e f, which map image point (s, t) to (a s + c t +
    // e, b s + d t + f).
    double m[6];
    for (double& v : m) in >> v;
    // Image space: the stored top row is at t = 1.
    const auto at = [&](double s, double t) { return PointPt{static_cast<float>(m[0] * s + m[2] * t + m[4]),
                                                             static_cast<float>(m[1] * s + m[3] * t + m[5])}; };
    EXPECT_FLOAT_EQ(at(0, 1).x, c.top_left.x) << c.orientation;
    EXPECT_FLOAT_EQ(at(0, 1).y, c.top_left.y) << c.orientation;
    EXPECT_FLOAT_EQ(at(1, 1).x, c.top_right.x) << c.orientation;
    EXPECT_FLOAT_EQ(at(1, 1).y, c.top_right.y) << c.orientation;
  }
}

TEST(ImageFitTest, WidthOfTheTextBlockUnlessTooTallOrPastTheNaturalSize) {
  const float px = kMmPerPixel;
  // A 1600 x 400 picture fills the 170 mm text width and stands 170 * 400 / 1600 = 42.5 tall. At
  // 170 wide, 1000 x 500 would stand 85 tall, so it is scaled to 160 x 80. An indent of 6 leaves
  // 164 wide, which is 164 / 8 = 20.5 tall. Indents of 160 or more leave only the 30 mm minimum,
  // which is 30 / 20 = 1.5 tall.
  const struct {
    std::uint32_t w, h;
    float indent, width, height;
  } cases[] = {
      {1600, 400, 0, 170, 42.5f},      {1000, 500, 0, 160, 80},
      {400, 100, 0, 400 * px, 100 * px},  // natural size: never enlarged
      {100, 100, 0, 100 * px, 100 * px}, {1, 1, 0, px, px},
      {800, 100, 6, 164, 20.5f},
      {2000, 100, 160, 30, 1.5f},  // a deep list still leaves the picture its minimum width
      {2000, 100, 400, 30, 1.5f},
  };
  for (const auto& c : cases) {
    const ImageSize size = fit_image(c.w, c.h, c.indent);
    EXPECT_FLOAT_EQ(size.width, c.width) << c.w << "x" << c.h << " at " << c.indent;
    EXPECT_FLOAT_EQ(size.height, c.height) << c.w << "x" << c.h << " at " << c.indent;
    // No case may produce a zero width.
    EXPECT_GT(size.width, 0);
  }
  // The left edge is the 20 mm margin plus the indent, pulled back so a 30 mm picture ends by 190:
  // 190 - 30 = 160.
  EXPECT_FLOAT_EQ(image_left_edge(30, 0), 20);
  EXPECT_FLOAT_EQ(image_left_edge(30, 160), 160);  // kept inside the right margin
  EXPECT_FLOAT_EQ(image_left_edge(30, 400), 160);
}

TEST(PlaceImageTest, DrawnAtTheCursorOrOnANewPage) {
  // A 1600 x 400 picture at cursor 20 ends at 62.5, and the cursor moves 2 mm below it, to 64.5.
  // At cursor 200 the 80 mm picture does not fit, so it opens page 2 at 20 and leaves the cursor
  // at 102. At 195 it still fits, ending at 275 with the cursor at 277.
  const struct {
    float cursor;
    std::uint32_t w, h;
    float indent;
    std::size_t pages;
    float top, cursor_after;
  } cases[] = {
      {20, 1600, 400, 0, 1, 20, 64.5f},
      {200, 1000, 500, 0, 2, 20, 102},
      {195, 1000, 500, 0, 1, 195, 277},
      {30, 1600, 200, 6, 1, 30, 52.5f},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("pic.png", png_image(static_cast<int>(c.w), static_cast<int>(c.h)));
    PdfWriter writer = create_writer("Image");
    // Setting the cursor first stands in for earlier content on the page.
    writer.cursor = c.cursor;
    ASSERT_TRUE(place_image(writer, "pic.png", dir.path().string(), c.indent));
    EXPECT_EQ(writer.pages.size(), c.pages);
    EXPECT_FLOAT_EQ(writer.cursor, c.cursor_after);
    save_writer(writer, dir.file("image.pdf"));
    PdfProbe probe(dir.file("image.pdf"));
    ASSERT_EQ(probe.images().size(), 1u);
    const ImageOp& op = probe.images()[0];
    const ImageSize size = fit_image(c.w, c.h, c.indent);
    // The picture sits on the last page, which is page 2 when a page was added.
    EXPECT_EQ(op.page, static_cast<int>(c.pages));
    EXPECT_NEAR(to_mm(op.x), 20 + c.indent, 1e-3);
    // PDF y grows upward, so the picture's top edge is y + h before it is converted to millimetres
    // from the top.
    EXPECT_NEAR(from_top_mm(op.y + op.h), c.top, 1e-3);
    EXPECT_NEAR(to_mm(op.w), size.width, 1e-3);
    EXPECT_NEAR(to_mm(op.h), size.height, 1e-3);
  }
}

TEST(PlaceImageTest, DeepInAListAPictureKeepsItsWidthAndStaysOnThePage) {
  TempDir dir;
  dir.write("large.png", png_image(1200, 300));
  std::string markdown;
  // Forty nested list levels, each two spaces deeper, then the image indented 80 spaces so it sits
  // inside the deep list.
  for (int level = 0; level < 40; ++level) markdown += std::string(static_cast<std::size_t>(level) * 2, ' ') + "- niveau\n";
  markdown += std::string(80, ' ') + "![large](large.png)\n";
  export_markdown(dir.file("deep.pdf"), markdown, {}, "", "", dir.file("deep.md"));
  PdfProbe probe(dir.file("deep.pdf"));
  ASSERT_EQ(probe.images().size(), 1u);
  const ImageOp& op = probe.images()[0];
  EXPECT_GT(to_mm(op.x), 100) << "drawn at its deep indent, as deep as the page allows";
  EXPECT_GE(to_mm(op.w), kImageMinWidthMm - 1e-3);
  EXPECT_GT(to_mm(op.h), 0);
  EXPECT_GE(to_mm(op.x), 20 - 1e-3);
  // The whole picture stays between the 20 and 190 mm margins.
  EXPECT_LE(to_mm(op.x + op.w), 190 + 1e-3);
  EXPECT_TRUE(probe.qpdf_check_ok());
}

TEST(PlaceImageTest, LocalFilesByContentAndFailuresLeaveTheWriterAlone) {
  TempDir dir;
  // The extension is ignored: this PNG must still load.
  dir.write("photo.jpg", png_image(10, 10));  // a PNG under a JPEG name
  dir.write("dessin.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  dir.write("transparent.png", png_rgba_image(3, 3, 200, 0, 0, 0));
  // A directory and a named pipe with image names, so that only regular files are opened.
  std::filesystem::create_directory(dir.path() / "dossier.png");
  ASSERT_EQ(mkfifo(dir.file("tube.png").c_str(), 0600), 0);
  PdfWriter writer = create_writer("Fichiers");
  const std::string folder = dir.path().string();
  EXPECT_TRUE(place_image(writer, "photo.jpg", folder, 0));
  EXPECT_TRUE(place_image(writer, "file://" + dir.file("transparent.png"), std::nullopt, 0));
  // Taken after the two successes, so each failure below must leave both values unchanged.
  const float cursor = writer.cursor;
  const std::size_t pages = writer.pages.size();
  // A named pipe with no writer and an endless device come back at once: only regular files are read.
  for (const std::string source : {"dessin.svg", "absent.png", "", "HTTP://127.0.0.1:1/x.png", "data:image/png,x",
                                   "tube.png", "dossier.png", "/dev/zero", "file:///dev/zero"}) {
    EXPECT_FALSE(place_image(writer, source, folder, 0)) << source;
    EXPECT_FLOAT_EQ(writer.cursor, cursor) << source;
    EXPECT_EQ(writer.pages.size(), pages) << source;
  }
  save_writer(writer, dir.file("files.pdf"));
  PdfProbe probe(dir.file("files.pdf"));
  const std::string list = probe.pdfimages_list();
  // An opaque RGB picture, and one with its alpha as a soft mask.
  EXPECT_NE(list.find("image      10    10  rgb     3   8  image  no"), std::string::npos) << list;
  EXPECT_NE(list.find("image       3     3  rgb     3   8  image  no"), std::string::npos) << list;
  // The transparent picture's alpha is written as a separate grey soft mask of the same size.
  EXPECT_NE(list.find("smask       3     3  gray    1   8  image  no"), std::string::npos) << list;
  EXPECT_TRUE(probe.qpdf_check_ok());
}

TEST(ReadRegularFileTest, TheLimitHoldsWhileReading) {
  TempDir dir;
  dir.write("cent.bin", std::vector<std::uint8_t>(100, 7));
  // The limit is inclusive: 100 bytes pass a limit of 100 and fail a limit of 99.
  EXPECT_EQ(read_regular_file(dir.file("cent.bin"), 100), std::vector<std::uint8_t>(100, 7));
  EXPECT_FALSE(read_regular_file(dir.file("cent.bin"), 99));
  // /dev/zero never ends and a directory is not a regular file, so both are refused whatever the
  // limit.
  EXPECT_FALSE(read_regular_file("/dev/zero", 1 << 20));
  EXPECT_FALSE(read_regular_file(dir.path().string(), 1 << 20));
}

// Page 1 of a PDF as pixels, at `dpi`.
RgbImage render_first_page(const std::string& pdf, int dpi) {
  const std::string stem = pdf + "-page";
  // -singlefile makes pdftoppm write exactly `stem`.png, with no page number added.
  run_command("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile -png '" + pdf + "' '" + stem + "'");
  std::ifstream in(stem + ".png", std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<RgbImage> page = decode_image(png);
  // A missing rendering records a failure and returns an empty image, for which colour_at returns
  // an empty colour.
  if (!page) ADD_FAILURE() << "no rendering of " << pdf;
  return page ? std::move(*page) : RgbImage{};
}

// The rendered colour at (x, y) mm from the top-left corner.
std::vector<int> colour_at(const RgbImage& page, int dpi, double x_mm, double y_mm) {
  // Converts millimetres to inches to pixels, truncating: 32.7 mm at 72 dpi is 92.7, so pixel 92.
  const auto x = static_cast<std::size_t>(x_mm / 25.4 * dpi);
  const auto y = static_cast<std::size_t>(y_mm / 25.4 * dpi);
  // An empty result makes expect_colour_near fail its size check.
  if (x >= page.width || y >= page.height) return {};
  const std::uint8_t* p = &page.pixels[(y * page.width + x) * 3];
  return {p[0], p[1], p[2]};
}

void expect_colour_near(const std::vector<int>& got, std::vector<int> expected, int tolerance,
                        const std::string& what) {
  // An ASSERT here returns only from this helper; the calling test carries on.
  ASSERT_EQ(got.size(), 3u) << what;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << what << " channel " << i;
}

TEST(PdfImageTest, JpegBytesGoIntoTheFileUnchanged) {
  const int w = 96, h = 48;
  // A uniform colour, so the sample in the middle survives lossy coding.
  const std::vector<std::uint8_t> rgb = [&] {
    std::vector<std::uint8_t> s;
    for (int i = 0; i < w * h; ++i) s.insert(s.end(), {30, 120, 200});
    return s;
  }();
  const std::vector<std::uint8_t> cmyk = [&] {
    std::vector<std::uint8_t> s;  // red, in Adobe's inverted samples: no cyan, full magenta and yellow, no black
    for (int i = 0; i < w * h; ++i) s.insert(s.end(), {255, 0, 0, 255});
    return s;
  }();
  const struct {
    std::string name;
    std::vector<std::uint8_t> jpeg;
    std::string list_entry;  // colour and encoding as pdfimages lists them
    std::vector<int> colour;
  } cases[] = {
      {"baseline", encode_jpeg(w, h, 3, rgb), "rgb     3   8  jpeg", {30, 120, 200}},
      {"progressive", encode_jpeg(w, h, 3, rgb, {true}), "rgb     3   8  jpeg", {30, 120, 200}},
      {"grey", encode_jpeg(w, h, 1, std::vector<std::uint8_t>(w * h, 100)), "gray    1   8  jpeg", {100, 100, 100}},
      {"cmyk", encode_jpeg(w, h, 4, cmyk), "cmyk    4   8  jpeg", {255, 0, 0}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("photo.jpg", c.jpeg);
    PdfWriter writer = create_writer("Photo");
    ASSERT_TRUE(place_image(writer, "photo.jpg", dir.path().string(), 0)) << c.name;
    save_writer(writer, dir.file("photo.pdf"));
    PdfProbe probe(dir.file("photo.pdf"));
    EXPECT_NE(probe.pdfimages_list().find(c.list_entry), std::string::npos) << c.name << probe.pdfimages_list();
    std::ifstream in(dir.file("photo.pdf"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole JPEG must appear verbatim inside the PDF, so the image stream holds the original
    // bytes.
    EXPECT_NE(file.find(std::string(c.jpeg.begin(), c.jpeg.end())), std::string::npos) << c.name;
    EXPECT_TRUE(probe.qpdf_check_ok()) << c.name;
    // Drawn 25.4 x 12.7 mm (96 px at 96 dpi) from (20, 20): its middle.
    const RgbImage page = render_first_page(dir.file("photo.pdf"), 72);
    // 32.7 = 20 + 25.4 / 2 and 26.35 = 20 + 12.7 / 2. The wide tolerance allows for JPEG loss,
    // CMYK conversion and rendering.
    expect_colour_near(colour_at(page, 72, 32.7, 26.35), c.colour, 40, c.name);
  }
}

TEST(PdfImageTest, AnArithmeticCodedJpegIsDecodedToPixels) {
  const std::vector<std::uint8_t> jpeg =
      encode_jpeg(64, 32, 3, std::vector<std::uint8_t>(64 * 32 * 3, 160), {false, 0, 90, true});
  TempDir dir;
  dir.write("arith.jpg", jpeg);
  PdfWriter writer = create_writer("Arithmétique");
  ASSERT_TRUE(place_image(writer, "arith.jpg", dir.path().string(), 0));
  save_writer(writer, dir.file("arith.pdf"));
  PdfProbe probe(dir.file("arith.pdf"));
  // Listed with encoding "image", not "jpeg": the file holds decoded pixels rather than the
  // arithmetic-coded bytes.
  EXPECT_NE(probe.pdfimages_list().find("image      64    32  rgb     3   8  image"), std::string::npos)
      << probe.pdfimages_list();
  const RgbImage page = render_first_page(dir.file("arith.pdf"), 72);
  // The middle of the 64 x 32 picture, drawn at its natural size from (20, 20).
  expect_colour_near(colour_at(page, 72, 20 + 32 * kMmPerPixel, 20 + 16 * kMmPerPixel), {160, 160, 160}, 10,
                     "middle");
}

TEST(PdfImageTest, ExifOrientationTurnsThePictureUpright) {
  // Stored 200 x 100: left half red, right half blue. Orientation 6 turns it a quarter clockwise to stand
  // 100 x 200, red on top.
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      samples.insert(samples.end(), {static_cast<std::uint8_t>(x < 100 ? 220 : 0), 0,
                                     static_cast<std::uint8_t>(x < 100 ? 0 : 220)});
    }
  }
  TempDir dir;
  dir.write("turned.jpg", encode_jpeg(200, 100, 3, samples, {false, 6}));
  PdfWriter writer = create_writer("Tourné");
  ASSERT_TRUE(place_image(writer, "turned.jpg", dir.path().string(), 0));
  // The cursor moves past the upright height of 200 px plus the 2 mm gap, not the stored 100.
  EXPECT_NEAR(writer.cursor, 20 + 200 * kMmPerPixel + 2, 1e-3);
  save_writer(writer, dir.file("turned.pdf"));
  const RgbImage page = render_first_page(dir.file("turned.pdf"), 72);
  const double width = 100 * kMmPerPixel, height = 200 * kMmPerPixel;
  // A quarter and three quarters of the way down the upright 100 x 200 picture: red above, blue
  // below.
  expect_colour_near(colour_at(page, 72, 20 + width / 2, 20 + height / 4), {220, 0, 0}, 40, "top");
  expect_colour_near(colour_at(page, 72, 20 + width / 2, 20 + height * 3 / 4), {0, 0, 220}, 40, "bottom");
}

TEST(PdfImageTest, TransparencyShowsThePaper) {
  TempDir dir;
  dir.write("clear.png", png_rgba_image(40, 40, 200, 0, 0, 0));  // red, but wholly transparent
  std::vector<std::uint8_t> half;
  // Alpha is 0 in the left 20 columns and 255 in the right ones; the colour is black throughout.
  for (int i = 0; i < 40 * 40; ++i) half.insert(half.end(), {0, 0, 0, static_cast<std::uint8_t>(i % 40 < 20 ? 0 : 255)});
  dir.write("half.png", encode_png(40, 40, 4, half));
  PdfWriter writer = create_writer("Transparent");
  ASSERT_TRUE(place_image(writer, "clear.png", dir.path().string(), 0));
  ASSERT_TRUE(place_image(writer, "half.png", dir.path().string(), 0));
  save_writer(writer, dir.file("clear.pdf"));
  EXPECT_TRUE(PdfProbe(dir.file("clear.pdf")).qpdf_check_ok());
  const RgbImage page = render_first_page(dir.file("clear.pdf"), 72);
  const double side = 40 * kMmPerPixel;
  // Half a millimetre inside the first picture's corner, where the red of a fully transparent
  // picture must not show.
  expect_colour_near(colour_at(page, 72, 20.5, 20.5), {255, 255, 255}, 3, "corner of the transparent picture");
  // The second picture starts below the first, after the 2 mm gap.
  const double second = 20 + side + 2;
  expect_colour_near(colour_at(page, 72, 20 + side / 4, second + side / 2), {255, 255, 255}, 3, "clear half");
  expect_colour_near(colour_at(page, 72, 20 + side * 3 / 4, second + side / 2), {0, 0, 0}, 3, "opaque half");
}

TEST(PdfImageTest, PredictedPixelsComeBackExactly) {
  // Noise beside smooth gradients, so that every filter type gets chosen somewhere.
  const std::uint32_t w = 37, h = 23;
  RgbImage image{w, h, std::vector<std::uint8_t>(w * h * 3), {}};
  // A linear congruential sequence with a fixed seed, so the noise is the same on every run.
  std::uint32_t state = 99;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &image.pixels[(y * w + x) * 3];
      state = state * 1103515245 + 12345;
      // The left half is noise from the top byte of the state; the right half is a steady ramp.
      p[0] = x < w / 2 ? static_cast<std::uint8_t>(state >> 24) : static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 11);
      p[2] = static_cast<std::uint8_t>(x * y);
    }
  }
  TempDir dir;
  PdfWriter writer = create_writer("Prédit");
  // add_image is called directly with the pixels, without going through file loading.
  writer.document->add_image(current_layer(writer), image, 50, 50, 100, 60);
  save_writer(writer, dir.file("predicted.pdf"));
  // pdfimages -png writes the first image as out-000.png.
  run_command("pdfimages -png '" + dir.file("predicted.pdf") + "' '" + dir.file("out") + "'");
  std::ifstream in(dir.file("out-000.png"), std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<RgbImage> back = decode_image(png);
  ASSERT_TRUE(back);
  // Exact equality: prediction and compression must lose nothing.
  EXPECT_EQ(back->pixels, image.pixels);
}

TEST(RemoteImageTest, LoopbackReplies) {
  std::vector<std::uint8_t> oversized = png_image(5, 5);
  // 20971520 is 20 x 1024 x 1024. The PNG's own bytes come first, so the picture is still whole
  // after the cut.
  oversized.resize(20971520 + 4096, 0);  // the picture, then padding past the body limit
  // Replies by path: good pictures in five formats, error statuses that carry a valid picture
  // body, a page that is not a picture, an oversized body and two redirects.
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
  // Error statuses fail even with a valid picture in the body, and an unmatched path fails. A
  // redirect to another path on the same server is followed, while a redirect to a file: URL is
  // refused.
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
    // At their natural size: 3 px tall, or 5 for the padded one.
    const float height = (c.path == "/big.png" ? 5 : 3) * kMmPerPixel;
    // A placed picture moves the cursor from 20 by its natural height plus 2 mm; a failure leaves
    // it at 20.
    EXPECT_FLOAT_EQ(writer.cursor, c.placed ? 20 + height + 2 : 20) << c.path;
  }
  // Fetching stops at the body limit and returns exactly 20971520 bytes rather than failing.
  const std::optional<std::vector<std::uint8_t>> capped = fetch_remote_bytes(server.url("/big.png"));
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->size(), 20971520u);
}

TEST(RemoteImageTest, AReplyThatNeverComesEndsWithTheTimeLimit) {
  // The server takes the request and never answers.
  LoopbackServer server({{"/slow.png", CannedReply::silence()}});
  PdfWriter writer = create_writer("Lent");
  EXPECT_FALSE(place_image(writer, server.url("/slow.png"), std::nullopt, 0));
  // The time limit ends the attempt as a failure, and nothing is drawn.
  EXPECT_FLOAT_EQ(writer.cursor, 20);
}

TEST(RemoteImageTest, NobodyListening) {
  PdfWriter writer = create_writer("Personne");
  // Port 1 on loopback, where the test expects nothing to listen; the call must fail.
  EXPECT_FALSE(place_image(writer, "http://127.0.0.1:1/x.png", std::nullopt, 0));
}

}  // namespace
}  // namespace pennaro::pdf::testing
