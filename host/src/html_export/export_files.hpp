// Whole-file reading and writing for the HTML export.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// The file's bytes, or none when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Creates or truncates `path` and writes `bytes`; the system error text on failure.
std::optional<std::string> write_whole_file(const std::string& path, std::string_view bytes);

bool is_valid_utf8(std::string_view text);

}  // namespace pennaro
