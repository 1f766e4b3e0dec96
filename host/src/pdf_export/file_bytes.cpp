/*
 * Reads a whole file through the platform layer and returns its bytes as a vector, or nothing when
 * the read reports any error.
 */
#include "pdf_export/file_bytes.hpp"

#include "platform/file_system.hpp"

namespace pennaro::pdf {

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path) {
  FileContent content = read_whole_file(path);
  if (content.error != 0) return std::nullopt;
  return std::vector<std::uint8_t>(content.bytes.begin(), content.bytes.end());
}

}  // namespace pennaro::pdf
