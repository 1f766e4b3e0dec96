// The front end's files, compiled into the program as brotli streams.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pennaro {

struct AssetRecord {
  const char* key;
  std::size_t key_length;
  const unsigned char* data;
  std::size_t data_length;

  std::string_view key_view() const { return {key, key_length}; }
};

// Generated at build time from the front end's build output.
std::span<const AssetRecord> asset_records();

}  // namespace pennaro
