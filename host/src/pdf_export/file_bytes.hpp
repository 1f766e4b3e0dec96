// Whole-file reads for fonts and images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pennaro::pdf {

// All the bytes of the file at a UTF-8 path, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::string& path);

}  // namespace pennaro::pdf
