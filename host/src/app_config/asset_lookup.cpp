/*
 * Answers requests for the front end's compiled files. A request path is resolved to a table
 * record through a fixed list of candidate keys, with the page as the last resort. The record's
 * brotli stream is then decompressed into a string, and a media type is picked from the extension
 * of the record's key. serve_asset chains these three steps and turns each failure into a text
 * answer.
 */
#include "app_config/asset_lookup.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdint>

namespace pennaro {
namespace {

// Linear search in table order, so if two records share a key the earlier one wins.
const AssetRecord* find_key(std::span<const AssetRecord> records, std::string_view key) {
  for (const AssetRecord& record : records) {
    if (record.key_view() == key) return &record;
  }
  return nullptr;
}

// Takes the text after the last dot, but only when that dot comes after the last slash. For
// example, "/app/main.js" gives "js", and "/v1.2/readme" gives empty. A key ending in a dot also
// gives empty.
std::string_view extension_of(std::string_view key) {
  std::size_t slash = key.rfind('/');
  std::size_t dot = key.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return key.substr(dot + 1);
}

}  // namespace

// An empty path means the page, and one leading slash is dropped so that both "docs" and "/docs"
// work. For "docs" the candidates are tried in order: "/docs", "/docs.html", "/docs/index.html",
// then "/index.html". Because of that last candidate, any unmatched path gets the page whenever
// the table holds it.
const AssetRecord* find_asset(std::span<const AssetRecord> records, std::string_view request_path) {
  std::string path(request_path.empty() ? std::string_view("index.html") : request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);

  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const std::string& key : candidates) {
    if (const AssetRecord* record = find_key(records, key)) return record;
  }
  return nullptr;
}

// Decodes through a 64 KiB window. Each pass appends whatever the decoder wrote into the buffer.
// The loop repeats only while the decoder reports that its output ran out, and the whole input is
// offered at the start.
std::optional<std::string> decompress_brotli(const unsigned char* data, std::size_t length) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;

  std::string out;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  const std::uint8_t* next_in = data;
  std::size_t available_in = length;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // The bytes produced are appended before the result is checked, so the last partial pass is
    // kept. On failure that partial text is then dropped.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // A truncated stream asks for more input that will never come: damaged as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

// The lookup is case-sensitive, so ".PNG" or a key with no extension gets the generic binary type.
std::string_view media_type_for(std::string_view key) {
  struct Entry {
    std::string_view extension;
    std::string_view media_type;
  };
  static constexpr Entry kTypes[] = {
      {"html", "text/html"},       {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},         {"map", "application/json"}, {"json", "application/json"},
      {"svg", "image/svg+xml"},    {"png", "image/png"},        {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},      {"gif", "image/gif"},        {"webp", "image/webp"},
      {"ico", "image/x-icon"},     {"woff", "font/woff"},       {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},         {"txt", "text/plain"},       {"wasm", "application/wasm"},
  };
  std::string_view extension = extension_of(key);
  for (const Entry& entry : kTypes) {
    if (entry.extension == extension) return entry.media_type;
  }
  return "application/octet-stream";
}

// The failure text goes in the body, and the media type stays empty on both failure paths.
ServedAsset serve_asset(std::span<const AssetRecord> records, std::string_view request_path) {
  const AssetRecord* record = find_asset(records, request_path);
  if (record == nullptr) return {false, "asset not found: " + std::string(request_path), {}};
  std::optional<std::string> body = decompress_brotli(record->data, record->data_length);
  // The table is compressed by the build itself; a damaged stream is a broken build.
  if (!body) return {false, "asset could not be decompressed: " + std::string(record->key_view()), {}};
  return {true, std::move(*body), std::string(media_type_for(record->key_view()))};
}

}  // namespace pennaro
