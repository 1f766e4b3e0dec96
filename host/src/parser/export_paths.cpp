// Components are split as written: repeated separators count once, "." after
// the first component is no component at all.
#include "parser/export_paths.hpp"

#include <vector>

namespace pennaro {
namespace {

// Under POSIX syntax a backslash is an ordinary character, so "a\b" is a single component.
bool is_separator(char c, PathSyntax syntax) { return c == '/' || (syntax == PathSyntax::windows && c == '\\'); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t drive_length(std::string_view path, PathSyntax syntax) {
  // Only an ASCII letter followed by ":" is a drive; "C:foo" has a drive but no root separator.
  return syntax == PathSyntax::windows && path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':' ? 2 : 0;
}

// "\\server\share", up to the separator after the share.
std::size_t share_length(std::string_view path, PathSyntax syntax) {
  auto separates = [&](std::size_t i) { return is_separator(path[i], syntax); };
  // The share form needs two separators and then a non-separator; a third separator, as in "\\\a",
  // means no share.
  if (syntax != PathSyntax::windows || path.size() < 3 || !separates(0) || !separates(1) || separates(2)) return 0;
  std::size_t i = 2;
  while (i < path.size() && !separates(i)) ++i;
  // The server name must be followed by a separator and at least one more character, so "\\srv\"
  // has no share.
  if (i + 1 >= path.size()) return 0;
  std::size_t share = ++i;
  while (i < path.size() && !separates(i)) ++i;
  // For "\\srv\sh\x" the server scan stops at index 5, the share starts at 6 and the result is 8,
  // the separator after "sh". An empty share, as in "\\srv\\x", gives 0.
  return i > share ? i : 0;
}

// names are views into the path itself, which path_parent depends on to cut the path at a
// component's end.
struct PathParts {
  std::size_t root_end = 0;  // end of the drive or share and of the root separator
  bool share = false;
  bool drive_rooted = false;
  std::vector<std::string_view> names;
};

PathParts split(std::string_view path, PathSyntax syntax) {
  PathParts parts;
  std::size_t drive = drive_length(path, syntax);
  // A share is only looked for when there is no drive.
  std::size_t share = drive == 0 ? share_length(path, syntax) : 0;
  parts.share = share != 0;
  std::size_t at = drive + share;
  bool rooted = at < path.size() && is_separator(path[at], syntax);
  parts.drive_rooted = drive != 0 && rooted;
  // root_end is what path_parent returns for a one-component path: "/a" gives "/", "C:a" gives
  // "C:", "a" gives an empty path.
  parts.root_end = at + (rooted ? 1 : 0);
  bool first = true;
  while (at < path.size()) {
    while (at < path.size() && is_separator(path[at], syntax)) ++at;
    if (at >= path.size()) break;
    std::size_t begin = at;
    while (at < path.size() && !is_separator(path[at], syntax)) ++at;
    std::string_view part = path.substr(begin, at - begin);
    // "./a" keeps its leading "."; any later "." means nothing.
    if (part != "." || (first && begin == 0)) parts.names.push_back(part);
    first = false;
  }
  return parts;
}

}  // namespace

std::optional<std::string_view> path_file_name(std::string_view path, PathSyntax syntax) {
  PathParts parts = split(path, syntax);
  // Neither the drive nor the share is ever a name, so "C:\" and "\\srv\sh" have no file name.
  if (parts.names.empty() || parts.names.back() == "." || parts.names.back() == "..") return std::nullopt;
  return parts.names.back();
}

std::optional<std::string_view> path_stem(std::string_view path, PathSyntax syntax) {
  std::optional<std::string_view> name = path_file_name(path, syntax);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // For "a.tar.gz" the stem is "a.tar"; for ".bashrc" the leading dot keeps the name whole.
  if (dot == std::string_view::npos || dot == 0) return name;
  return name->substr(0, dot);
}

std::optional<std::string_view> path_extension(std::string_view path, PathSyntax syntax) {
  std::optional<std::string_view> name = path_file_name(path, syntax);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // "a." has an extension, the empty string, whereas ".bashrc" has none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string_view> path_parent(std::string_view path, PathSyntax syntax) {
  PathParts parts = split(path, syntax);
  if (parts.names.empty()) return std::nullopt;
  if (parts.names.size() == 1) return path.substr(0, parts.root_end);
  // Everything up to the end of the next-to-last component, as written.
  std::string_view last = parts.names[parts.names.size() - 2];
  // The length is measured from the path's start to the end of the next-to-last view, so "a//b/"
  // gives "a", with doubled separators and the trailing one left out.
  return path.substr(0, static_cast<std::size_t>(last.data() + last.size() - path.data()));
}

bool is_absolute_path(std::string_view path, PathSyntax syntax) {
  // Under Windows syntax a root separator alone, as in "\foo", or a drive without one, as in
  // "C:foo", is not absolute.
  if (syntax == PathSyntax::posix) return !path.empty() && path[0] == '/';
  PathParts parts = split(path, syntax);
  return parts.share || parts.drive_rooted;
}

std::string export_title(std::string_view path, PathSyntax syntax) {
  // Paths arrive as checked UTF-8, so the stem needs no repair.
  std::optional<std::string_view> stem = path_stem(path, syntax);
  // The fallback title is used when the path names no file, as with "/" or "x/..".
  return stem ? std::string(*stem) : std::string("Pennaro");
}

}  // namespace pennaro
