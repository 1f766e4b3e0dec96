// Serving the compiled front end: key resolution with the page as the fallback,
// brotli decompression and the media type.
#pragma once

#include "app_config/asset_table.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pennaro {

// The record for a request path: the exact key, then the path + ".html",
// the path + "/index.html", then the page itself; nothing when none exists.
const AssetRecord* find_asset(std::span<const AssetRecord> records, std::string_view request_path);

// Decompresses one standard brotli stream; nothing when the stream is damaged.
std::optional<std::string> decompress_brotli(const unsigned char* data, std::size_t length);

// The media type for a key, from its extension.
std::string_view media_type_for(std::string_view key);

struct ServedAsset {
  bool found = false;
  std::string body;        // decompressed bytes, or the failure text
  std::string media_type;  // empty on failure
};

// The whole answer to one request: "asset not found: {path}" when nothing matches.
ServedAsset serve_asset(std::span<const AssetRecord> records, std::string_view request_path);

}  // namespace pennaro
