/*
 * Compares, joins and takes parents of path text under Windows or POSIX rules without touching the
 * file system. split cuts a path into a prefix (a drive or share on Windows), whether a separator
 * roots it, and the offsets of its components. It drops empty parts and every "." except a leading
 * one, and the public functions work on these pieces. A SplitPath only points into the text it was
 * cut from, so that text must outlive it. Component text is compared byte for byte; case is
 * ignored only in drive letters.
 */
#include "platform/path_rules.hpp"

#include <vector>

namespace pennaro {

namespace {

// Half-open offsets [begin, end) into SplitPath::text.
struct Component {
  std::size_t begin;
  std::size_t end;
};

// A path cut into its prefix (drive or share), its root separator and its components.
struct SplitPath {
  std::string_view text;
  std::size_t prefix_length = 0;  // "C:" or "\\server\share"
  bool drive_prefix = false;
  bool rooted = false;
  std::vector<Component> components;

  std::string_view prefix() const { return text.substr(0, prefix_length); }
  std::string_view component(std::size_t i) const {
    return text.substr(components[i].begin, components[i].end - components[i].begin);
  }
};

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }
bool is_posix_separator(char c) { return c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "C:" at the start.
std::size_t drive_prefix_length(std::string_view path) {
  return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':' ? 2 : 0;
}

// "\\server\share" at the start (either separator), up to the separator after the share.
std::size_t share_prefix_length(std::string_view path) {
  if (path.size() < 3 || !is_windows_separator(path[0]) || !is_windows_separator(path[1])) return 0;
  // A third separator, as in "\\\x", starts no share.
  if (is_windows_separator(path[2])) return 0;
  std::size_t i = 2;
  while (i < path.size() && !is_windows_separator(path[i])) ++i;  // server
  // Both names must be non-empty: "\\srv" and "\\srv\" give 0, while "\\srv\sh\x" gives 7, the end
  // of "sh".
  if (i + 1 >= path.size()) return 0;
  std::size_t share_start = ++i;
  while (i < path.size() && !is_windows_separator(path[i])) ++i;  // share
  return i > share_start ? i : 0;
}

template <typename IsSeparator>
SplitPath split(std::string_view path, std::size_t prefix_length, IsSeparator is_separator) {
  SplitPath split;
  split.text = path;
  split.prefix_length = prefix_length;
  std::size_t i = prefix_length;
  // Rooted means a separator follows the prefix at once: "C:\a" is rooted, "C:a" is not.
  split.rooted = i < path.size() && is_separator(path[i]);
  bool first = true;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    if (i >= path.size()) break;
    std::size_t begin = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    std::string_view part = path.substr(begin, i - begin);
    // "./a" stays apart from "a"; any later "." means nothing.
    bool leading_dot = first && !split.rooted && begin == prefix_length;
    if (part != "." || leading_dot) split.components.push_back({begin, i});
    first = false;
  }
  return split;
}

SplitPath split_windows(std::string_view path, bool with_shares) {
  std::size_t drive = drive_prefix_length(path);
  std::size_t prefix = drive != 0 ? drive : (with_shares ? share_prefix_length(path) : 0);
  SplitPath result = split(path, prefix, is_windows_separator);
  result.drive_prefix = drive != 0;
  return result;
}

SplitPath split_posix(std::string_view path) { return split(path, 0, is_posix_separator); }

bool same_components(const SplitPath& a, const SplitPath& b) {
  // Prefixes are not compared here; windows_same_path checks them first.
  if (a.rooted != b.rooted || a.components.size() != b.components.size()) return false;
  for (std::size_t i = 0; i < a.components.size(); ++i) {
    if (a.component(i) != b.component(i)) return false;
  }
  return true;
}

std::optional<std::string> parent_of(const SplitPath& path) {
  std::size_t count = path.components.size();
  if (count == 0) return std::nullopt;
  // A single component leaves the prefix and its root separator: "/a" gives "/", "C:\a" gives
  // "C:\", and "a" gives an empty string. A path with no component at all ("/" or "") has no
  // parent.
  if (count == 1) return std::string(path.text.substr(0, path.prefix_length + (path.rooted ? 1 : 0)));
  // Cutting at the end of the next-to-last component also drops trailing separators: "a/b/c/"
  // gives "a/b".
  return std::string(path.text.substr(0, path.components[count - 2].end));
}

// Two prefixes name the same place: drive letters without case; shares ("\\server\share",
// always rooted) byte for byte, either separator; no prefix only equals no prefix.
bool same_windows_prefix(const SplitPath& a, const SplitPath& b) {
  std::string_view left = a.prefix();
  std::string_view right = b.prefix();
  // A drive never equals a share of the same length, and "C:" equals "c:".
  if (a.drive_prefix != b.drive_prefix || left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    char l = left[i];
    char r = right[i];
    bool same = a.drive_prefix ? ascii_lower(l) == ascii_lower(r)
                               : l == r || (is_windows_separator(l) && is_windows_separator(r));
    if (!same) return false;
  }
  return true;
}

}  // namespace

bool windows_same_path(std::string_view a, std::string_view b) {
  if (a == b) return true;
  SplitPath left = split_windows(a, true);
  SplitPath right = split_windows(b, true);
  if (!same_windows_prefix(left, right)) return false;
  // A share stands for its root folder whether or not a separator follows it.
  if (left.prefix_length != 0 && !left.drive_prefix) left.rooted = right.rooted = true;
  return same_components(left, right);
}

bool posix_same_path(std::string_view a, std::string_view b) {
  return a == b || same_components(split_posix(a), split_posix(b));
}

std::string windows_join_path(std::string_view base, std::string_view name) {
  SplitPath joined = split_windows(name, true);
  // A name with its own drive or share, "D:x" included, replaces the base entirely.
  if (joined.prefix_length != 0) return std::string(name);
  if (!name.empty() && is_windows_separator(name[0])) {
    // Rooted without a drive: only the base's drive or share is kept.
    return std::string(split_windows(base, true).prefix()) + std::string(name);
  }
  bool bare_drive = drive_prefix_length(base) == 2 && base.size() == 2;  // "C:" + "x" is "C:x"
  // An empty base, or one already ending in a separator, gets no separator added: "C:\a\" with "x"
  // gives "C:\a\x", and "" with "x" gives "x".
  bool separator = !base.empty() && !is_windows_separator(base.back()) && !bare_drive;
  std::string result(base);
  if (separator) result.push_back('\\');
  result += name;
  return result;
}

std::string posix_join_path(std::string_view base, std::string_view name) {
  // An absolute name replaces the base; otherwise one "/" is added unless the base is empty or
  // already ends in one, so "a" with "b" gives "a/b".
  if (!name.empty() && name[0] == '/') return std::string(name);
  std::string result(base);
  if (!base.empty() && base.back() != '/') result.push_back('/');
  result += name;
  return result;
}

std::optional<std::string> windows_parent_path(std::string_view path) { return parent_of(split_windows(path, true)); }

std::optional<std::string> posix_parent_path(std::string_view path) { return parent_of(split_posix(path)); }

}  // namespace pennaro
