// What both exports derive from the paths they are given. The program uses the
// native rules; both rule sets are here so that either can be checked anywhere.
#pragma once

#include "platform/path_rules.hpp"  // join_path: `relative` below `folder`

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// POSIX: "/" separates. Windows: "\" and "/" separate, and a drive ("C:") or a
// share ("\\server\share") opens the path as part of its root.
enum class PathSyntax { posix, windows };
inline constexpr PathSyntax native_path_syntax =
    native_path_rules == PathRules::windows ? PathSyntax::windows : PathSyntax::posix;

// The last component of `path`; a trailing separator is ignored, and a path
// ending in ".." or a bare root has none.
std::optional<std::string_view> path_file_name(std::string_view path, PathSyntax syntax = native_path_syntax);

// The file name up to its last "."; a name without "." or whose only "." leads is taken whole.
std::optional<std::string_view> path_stem(std::string_view path, PathSyntax syntax = native_path_syntax);

// The text after the file name's last "." (none when the stem is the whole name).
std::optional<std::string_view> path_extension(std::string_view path, PathSyntax syntax = native_path_syntax);

// The path without its last component; none for a bare root or a path without components.
std::optional<std::string_view> path_parent(std::string_view path, PathSyntax syntax = native_path_syntax);

// POSIX: a leading "/". Windows: a drive followed by a separator, or a share.
bool is_absolute_path(std::string_view path, PathSyntax syntax = native_path_syntax);

// The title of an export written to `path`: the file's stem, or "Pennaro" when the path names no file.
std::string export_title(std::string_view path, PathSyntax syntax = native_path_syntax);

}  // namespace pennaro
