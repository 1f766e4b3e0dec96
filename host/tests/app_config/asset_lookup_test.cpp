/*
 * Tests asset lookup on tables built at test time, then on the table compiled into the program.
 * The fixture compresses each body and hands out records that point into its own storage. served()
 * folds the media type and body, or the failure text, into one string so that each case is a
 * single comparison.
 */
#include "app_config/asset_lookup.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennaro {
namespace {

std::vector<unsigned char> compress(const std::string& text) {
  // The buffer is the encoder's bound plus some slack. The size goes in as the capacity and comes
  // back as the written length.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small table of real brotli streams, keyed like the front end's.
class AssetTableFixture : public ::testing::Test {
 protected:
  void add(std::string key, std::string body) {
    keys_.push_back(std::move(key));
    data_.push_back(compress(body));
  }
  // Records borrow the fixture's strings and buffers, so call every add before records: a later
  // push_back may move them.
  std::vector<AssetRecord> records() const {
    std::vector<AssetRecord> out;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      out.push_back({keys_[i].c_str(), keys_[i].size(), data_[i].data(), data_[i].size()});
    }
    return out;
  }
  std::string served(const std::vector<AssetRecord>& table, std::string_view path) {
    ServedAsset asset = serve_asset(table, path);
    // The failed prefix keeps a not-found body distinct from a served one.
    return asset.found ? asset.media_type + "|" + asset.body : "failed|" + asset.body;
  }

  std::vector<std::string> keys_;
  std::vector<std::vector<unsigned char>> data_;
};

TEST_F(AssetTableFixture, LookupOrderAndFallbackToThePage) {
  add("/index.html", "<page>");
  add("/assets/app.js", "js");
  add("/guide.html", "<guide>");
  add("/docs/index.html", "<docs>");
  add("/style.css", "css");
  const std::vector<AssetRecord> table = records();

  struct Case {
    std::string_view path;
    std::string expected;
  } cases[] = {
      {"", "text/html|<page>"},                  // empty path: the page
      {"/", "text/html|<page>"},                 // root: falls through to the page
      {"/index.html", "text/html|<page>"},
      {"index.html", "text/html|<page>"},        // no leading slash: same key
      {"/assets/app.js", "text/javascript|js"},  // exact key
      {"/style.css", "text/css|css"},
      {"/guide", "text/html|<guide>"},           // + ".html"
      {"/docs", "text/html|<docs>"},             // + "/index.html"
      {"/docs/", "text/html|<page>"},            // "/docs/" + "/index.html" is not a key
      {"//assets/app.js", "text/html|<page>"},   // only one leading slash is removed
      {"/assets/APP.js", "text/html|<page>"},    // keys are exact bytes
      {"/missing.png", "text/html|<page>"},      // anything else: the page
  };
  // The path is streamed on failure so the failing case is named.
  for (const Case& c : cases) EXPECT_EQ(served(table, c.path), c.expected) << "path " << c.path;
}

// Without /index.html there is no fallback page. Every unknown path, the empty one included, fails
// with the path in the text. /assets/app does not resolve to the .js key, because the suffixes
// tried do not include .js.
TEST_F(AssetTableFixture, WithoutThePageAnUnknownPathIsNotFound) {
  add("/assets/app.js", "js");
  const std::vector<AssetRecord> table = records();
  EXPECT_EQ(served(table, "/nothing"), "failed|asset not found: /nothing");
  EXPECT_EQ(served(table, ""), "failed|asset not found: ");
  EXPECT_EQ(served(table, "/assets/app"), "failed|asset not found: /assets/app");
}

TEST(AssetDecompression, RoundTripsLargeAndBinaryContentAndRejectsDamage) {
  std::string big;
  // A large body of varied binary bytes, zero bytes included.
  for (unsigned i = 0; i < 300000; ++i) big.push_back(static_cast<char>((i * 7919u) % 251u));
  std::vector<unsigned char> stream = compress(big);
  std::optional<std::string> back = decompress_brotli(stream.data(), stream.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, big);

  // A cut stream and garbage are refused, never served as partial content.
  EXPECT_FALSE(decompress_brotli(stream.data(), stream.size() / 2));
  // A few arbitrary bytes; the test checks that they give nullopt rather than partial text.
  const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
  EXPECT_FALSE(decompress_brotli(garbage, sizeof garbage));
}

// The type follows the last extension, so .js.map is JSON. A dot in a directory name, with none in
// the file name, gives octet-stream.
TEST(MediaTypes, FromTheExtensionOfTheKey) {
  EXPECT_EQ(media_type_for("/index.html"), "text/html");
  EXPECT_EQ(media_type_for("/assets/index-1SR-C0oX.js"), "text/javascript");
  EXPECT_EQ(media_type_for("/assets/index-1SR-C0oX.js.map"), "application/json");
  EXPECT_EQ(media_type_for("/assets/index-BxkKbFxP.css"), "text/css");
  EXPECT_EQ(media_type_for("/img/logo.svg"), "image/svg+xml");
  EXPECT_EQ(media_type_for("/a.dir/noextension"), "application/octet-stream");
}

// Checks the compiled table: exactly these four keys in this order, each key_length equal to its C
// string's length, and every stream decompressing.
TEST(CompiledAssetTable, HoldsTheFourFrontEndFilesAndServesThePage) {
  std::span<const AssetRecord> table = asset_records();
  std::vector<std::string> keys;
  for (const AssetRecord& record : table) keys.emplace_back(record.key_view());
  EXPECT_EQ(keys, (std::vector<std::string>{"/index.html", "/assets/index-1SR-C0oX.js",
                                            "/assets/index-1SR-C0oX.js.map", "/assets/index-BxkKbFxP.css"}));
  for (const AssetRecord& record : table) {
    EXPECT_EQ(record.key_length, std::string_view(record.key).size());
    EXPECT_TRUE(decompress_brotli(record.data, record.data_length)) << record.key;
  }
  // The root path falls through to /index.html. Its body must name the bundle and the stylesheet
  // by exactly their keys, or those requests would fall back to the page.
  ServedAsset root = serve_asset(table, "/");
  ASSERT_TRUE(root.found);
  EXPECT_EQ(root.media_type, "text/html");
  EXPECT_NE(root.body.find("<title>Pennaro</title>"), std::string::npos);
  // The page names the bundle and the stylesheet by exactly their keys.
  EXPECT_NE(root.body.find("/assets/index-1SR-C0oX.js"), std::string::npos);
  EXPECT_NE(root.body.find("/assets/index-BxkKbFxP.css"), std::string::npos);
}

}  // namespace
}  // namespace pennaro
