// POSIX path rules: "/" separates, a leading "/" makes a path absolute,
// "." components after the first are no components at all.
#include "parser/export_paths.hpp"

#include <vector>

namespace pennaro {
namespace {

constexpr char kSeparator = '/';

// The path's components, "." dropped except in first place; a root counts as "/".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  if (!path.empty() && path[0] == kSeparator) parts.push_back(path.substr(0, 1));
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find(kSeparator, at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (!part.empty() && (part != "." || (at == 0 && parts.empty()))) parts.push_back(part);
    at = end + 1;
  }
  return parts;
}

bool is_plain_name(std::string_view part) { return part != "/" && part != "." && part != ".."; }

}  // namespace

std::optional<std::string_view> path_file_name(std::string_view path) {
  std::vector<std::string_view> parts = components(path);
  if (parts.empty() || !is_plain_name(parts.back())) return std::nullopt;
  return parts.back();
}

std::optional<std::string_view> path_stem(std::string_view path) {
  std::optional<std::string_view> name = path_file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name->substr(0, dot);
}

std::optional<std::string_view> path_extension(std::string_view path) {
  std::optional<std::string_view> name = path_file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string_view> path_parent(std::string_view path) {
  std::vector<std::string_view> parts = components(path);
  if (parts.empty() || parts.back() == "/") return std::nullopt;
  if (parts.size() == 1) return std::string_view();
  // Everything up to the end of the next-to-last component, as written.
  std::string_view last = parts[parts.size() - 2];
  return path.substr(0, static_cast<std::size_t>(last.data() + last.size() - path.data()));
}

bool is_absolute_path(std::string_view path) { return !path.empty() && path[0] == kSeparator; }

std::string export_title(std::string_view path) {
  // Paths arrive as checked UTF-8, so the stem needs no repair.
  std::optional<std::string_view> stem = path_stem(path);
  return stem ? std::string(*stem) : std::string("Pennaro");
}

}  // namespace pennaro
