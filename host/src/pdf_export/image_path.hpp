// Where a local image source points: "file://" removed, then joined to the
// document's folder unless absolute. Both systems' rules are plain functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennaro::pdf {

// A drive letter, a colon and a separator, or a network share beginning with two backslashes.
bool is_absolute_windows_path(std::string_view path);
// A path beginning with "/".
bool is_absolute_posix_path(std::string_view path);

// Joins `path` to `folder` by the Windows rules: an absolute path replaces the folder,
// a path that begins with a separator keeps only the folder's drive.
std::string join_windows_path(std::string_view folder, std::string_view path);
std::string join_posix_path(std::string_view folder, std::string_view path);

// True for the case-sensitive "http://" and "https://" prefixes.
bool is_remote_source(std::string_view source);

// The file a local source names, by this system's rules; without a folder the path is used as written.
std::string local_image_path(std::string_view source, const std::optional<std::string>& folder);

}  // namespace pennaro::pdf
