// Path texts compared, split and joined by each system's rules, without touching the disk.
// Both rule sets are plain functions so that either can be checked on any system;
// the program itself uses the native set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// A NUL ends a path at every system interface, so a path holding one would name another file.
// Commands refuse such a path with this text, the same on every system, before touching anything.
inline constexpr std::string_view kPathHoldsNulText = "Invalid argument (os error 22)";
inline bool path_holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// Windows: "\" and "/" separate, a drive letter prefix ("C:") compares without case,
// a network share ("\\server\share") is a prefix when joining.
bool windows_same_path(std::string_view a, std::string_view b);
std::string windows_join_path(std::string_view base, std::string_view name);
std::optional<std::string> windows_parent_path(std::string_view path);

// POSIX: "/" alone separates.
bool posix_same_path(std::string_view a, std::string_view b);
std::string posix_join_path(std::string_view base, std::string_view name);
std::optional<std::string> posix_parent_path(std::string_view path);

// Equality compares component by component: repeated and trailing separators do not count,
// "." is ignored except at the start of a relative path, ".." is an ordinary component.
// The parent is the path without its last component; none for a root or an empty path,
// the empty text for a bare name.

// The one place where the build chooses the program's path rules: Windows rules in a Windows
// build, POSIX rules elsewhere. Everything native below, and every other user, follows it.
enum class PathRules { posix, windows };
#ifdef _WIN32
inline constexpr PathRules native_path_rules = PathRules::windows;
#else
inline constexpr PathRules native_path_rules = PathRules::posix;
#endif

inline constexpr char native_separator = native_path_rules == PathRules::windows ? '\\' : '/';
inline bool same_path(std::string_view a, std::string_view b) {
  return native_path_rules == PathRules::windows ? windows_same_path(a, b) : posix_same_path(a, b);
}
inline std::string join_path(std::string_view base, std::string_view name) {
  return native_path_rules == PathRules::windows ? windows_join_path(base, name) : posix_join_path(base, name);
}
inline std::optional<std::string> parent_path(std::string_view path) {
  return native_path_rules == PathRules::windows ? windows_parent_path(path) : posix_parent_path(path);
}

}  // namespace pennaro
