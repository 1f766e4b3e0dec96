// The checks every path a command receives passes before anything is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// A path holding NUL: the system would see it cut short and use another file.
std::optional<std::string> path_refusal(std::string_view path);

// The same, and for a file to be read or written: something that exists but is neither a
// regular file nor a folder (a pipe, a device), which may never end or never answer.
std::optional<std::string> file_path_refusal(std::string_view path);

// path_refusal of an optional path; none passes.
std::optional<std::string> path_refusal(const std::optional<std::string>& path);

}  // namespace pennaro
