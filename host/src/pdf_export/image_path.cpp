#include "pdf_export/image_path.hpp"

#include "platform/path_rules.hpp"

namespace pennaro::pdf {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The drive or share part of a Windows path ("C:", "\\server\share"), or empty.
std::string_view windows_prefix(std::string_view path) {
  // For example, "C:\docs" gives "C:".
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share\img" gives "\\server\share": the first separator after "server" is found,
    // then the next one. If there is no second separator, the whole path is the prefix.
    std::size_t end = path.find_first_of("\\/", 2);
    if (end != std::string_view::npos) end = path.find_first_of("\\/", end + 1);
    return path.substr(0, end == std::string_view::npos ? path.size() : end);
  }
  return {};
}

}  // namespace

bool is_absolute_windows_path(std::string_view path) {
  if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

bool is_absolute_posix_path(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string join_windows_path(std::string_view folder, std::string_view path) {
  if (is_absolute_windows_path(path)) return std::string(path);
  // A rooted path keeps only the folder's drive: "\img.png" joined to "D:\docs" gives
  // "D:\img.png".
  if (!path.empty() && is_separator(path.front())) return std::string(windows_prefix(folder)) + std::string(path);
  std::string joined(folder);
  // A bare drive gets no separator, so "C:" and "a.png" give the drive-relative "C:a.png", while
  // "D:\docs" and "a.png" give "D:\docs\a.png".
  if (!joined.empty() && !is_separator(joined.back()) && joined != windows_prefix(folder)) joined.push_back('\\');
  return joined + std::string(path);
}

std::string join_posix_path(std::string_view folder, std::string_view path) { return posix_join_path(folder, path); }

bool is_remote_source(std::string_view source) {
  return source.starts_with("http://") || source.starts_with("https://");
}

std::string local_image_path(std::string_view source, const std::optional<std::string>& folder) {
  std::string_view path = source.starts_with("file://") ? source.substr(7) : source;
  if (!folder) return std::string(path);
  return native_path_rules == PathRules::windows ? join_windows_path(*folder, path) : join_posix_path(*folder, path);
}

}  // namespace pennaro::pdf
