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

#ifdef _WIN32
inline constexpr char native_separator = '\\';
inline bool same_path(std::string_view a, std::string_view b) { return windows_same_path(a, b); }
inline std::string join_path(std::string_view base, std::string_view name) { return windows_join_path(base, name); }
inline std::optional<std::string> parent_path(std::string_view path) { return windows_parent_path(path); }
#else
inline constexpr char native_separator = '/';
inline bool same_path(std::string_view a, std::string_view b) { return posix_same_path(a, b); }
inline std::string join_path(std::string_view base, std::string_view name) { return posix_join_path(base, name); }
inline std::optional<std::string> parent_path(std::string_view path) { return posix_parent_path(path); }
#endif

}  // namespace pennaro
