// Writing the exported page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// Creates or truncates `path` and writes `bytes`; the system error text on failure.
std::optional<std::string> write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace pennaro
