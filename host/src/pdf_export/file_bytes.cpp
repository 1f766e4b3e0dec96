#include "pdf_export/file_bytes.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace pennaro::pdf {

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path) {
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace pennaro::pdf
