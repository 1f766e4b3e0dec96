/*
 * Checks the path helpers behind export titles and image lookup. export_title turns a destination
 * into a page title; path_parent, is_absolute_path and path_extension take paths apart; join_path
 * combines them. Most helpers take a PathSyntax, so both POSIX and Windows rules are exercised on
 * any host, while join_path and the one-argument is_absolute_path follow the host's native rules.
 * A result of std::nullopt marks a path that has no parent or no extension.
 */
#include "parser/export_paths.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

// The title is the last component without its final extension. A trailing separator or "."
// component is skipped first. When no named component is left, as with a root, "..", "." or an
// empty path, the fixed fallback title is returned.
TEST(ExportTitle, IsTheStemOfTheFileName) {
  constexpr PathSyntax posix = PathSyntax::posix;
  constexpr PathSyntax windows = PathSyntax::windows;
  struct Case {
    PathSyntax syntax;
    const char* path;
    const char* title;
  };
  for (const Case& c : {
           // Only the last dot is cut, so "..x" gives "."; "a." loses just its trailing dot, while
           // a leading-dot name such as ".bashrc" keeps its dot.
           Case{posix, "/tmp/rapport.final.html", "rapport.final"},
           Case{posix, "rapport.html", "rapport"},
           Case{posix, "notes", "notes"},
           Case{posix, "/home/u/.bashrc", ".bashrc"},
           Case{posix, "/home/u/a.", "a"},
           Case{posix, "/home/u/..x", "."},
           Case{posix, "/tmp/export.html/", "export"},
           Case{posix, "/tmp/dir/.", "dir"},
           Case{posix, "/", "Pennaro"},
           Case{posix, "a/..", "Pennaro"},
           Case{posix, ".", "Pennaro"},
           Case{posix, "", "Pennaro"},
           // A backslash is an ordinary character under POSIX rules, a separator under Windows ones.
           Case{posix, "C:\\docs\\a.html", "C:\\docs\\a"},
           Case{windows, "C:\\Users\\u\\rapport.final.html", "rapport.final"},
           Case{windows, "C:/Users/u/rapport.html", "rapport"},
           Case{windows, "D:notes.html", "notes"},
           Case{windows, "\\\\serveur\\partage\\doc.html", "doc"},
           Case{windows, "C:\\docs\\export.html\\", "export"},
           Case{windows, "C:\\", "Pennaro"},
           Case{windows, "C:", "Pennaro"},
           Case{windows, "\\\\serveur\\partage", "Pennaro"},
           Case{windows, "C:\\docs\\..", "Pennaro"},
       }) {
    // The path is streamed with the failure so the failing case is named.
    EXPECT_EQ(export_title(c.path, c.syntax), c.title) << c.path;
  }
}

// A trailing separator is dropped before the last component is removed. A bare name has the empty
// parent, and the root or an empty path has none.
TEST(PathParent, DropsTheLastComponent) {
  EXPECT_EQ(path_parent("/docs/note.md"), "/docs");
  EXPECT_EQ(path_parent("/note.md"), "/");
  EXPECT_EQ(path_parent("docs/sub/"), "docs");
  EXPECT_EQ(path_parent("note.md"), "");
  EXPECT_EQ(path_parent("/"), std::nullopt);
  EXPECT_EQ(path_parent(""), std::nullopt);
}

// The root separator after a drive and the share prefix stay in the parent; a drive-relative
// "C:note.md" keeps "C:", and a drive root has no parent.
TEST(PathParent, WindowsRulesKeepTheDriveAndTheShare) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"C:\\docs\\note.md", "C:\\docs"},
      {"C:/docs/sub/note.md", "C:/docs/sub"},
      {"C:\\note.md", "C:\\"},
      {"C:note.md", "C:"},
      {"\\\\serveur\\partage\\note.md", "\\\\serveur\\partage\\"},
      {"note.md", ""},
      {"C:\\", std::nullopt},
  };
  for (const auto& [path, parent] : cases) EXPECT_EQ(path_parent(path, PathSyntax::windows), parent) << path;
}

// Under Windows rules a path is absolute only with a drive and a root, or as a UNC share; a root
// without a drive or a drive without a root is not. Under POSIX rules "C:\\img" is not absolute.
TEST(IsAbsolutePath, WindowsNeedsADriveAndARootOrAShare) {
  EXPECT_TRUE(is_absolute_path("C:\\img\\a.png", PathSyntax::windows));
  EXPECT_TRUE(is_absolute_path("c:/img/a.png", PathSyntax::windows));
  EXPECT_TRUE(is_absolute_path("\\\\serveur\\partage\\a.png", PathSyntax::windows));
  EXPECT_FALSE(is_absolute_path("\\img\\a.png", PathSyntax::windows));
  EXPECT_FALSE(is_absolute_path("C:a.png", PathSyntax::windows));
  EXPECT_FALSE(is_absolute_path("img/a.png", PathSyntax::windows));
  EXPECT_FALSE(is_absolute_path("C:\\img", PathSyntax::posix));
}

TEST(PathExtension, IsTakenFromTheFileName) {
  EXPECT_EQ(path_extension("/a.b/logo.PNG"), "PNG");
  EXPECT_EQ(path_extension("/a.b/logo"), std::nullopt);
  EXPECT_EQ(path_extension(".hidden"), std::nullopt);
  EXPECT_EQ(path_extension("a/.."), std::nullopt);
  EXPECT_EQ(path_extension("C:\\a.b\\logo", PathSyntax::windows), std::nullopt);
  EXPECT_EQ(path_extension("C:\\a.b\\logo.Png", PathSyntax::windows), "Png");
}

TEST(JoinPath, AddsOneSeparatorAndKeepsAbsolutePaths) {
  // native_path_rules selects the expectations; on Windows the early return skips the POSIX set.
  if constexpr (native_path_rules == PathRules::windows) {
    // The added separator is the native one, while the relative part keeps its own forward slash.
    EXPECT_EQ(join_path("C:\\docs", "img/a.png"), "C:\\docs\\img/a.png");
    EXPECT_EQ(join_path("C:\\", "a.png"), "C:\\a.png");
    EXPECT_EQ(join_path("C:\\docs", "D:\\abs.png"), "D:\\abs.png");
    EXPECT_TRUE(is_absolute_path("C:\\x"));
    EXPECT_FALSE(is_absolute_path("/x"));
    return;
  }
  EXPECT_EQ(join_path("/docs", "img/a.png"), "/docs/img/a.png");
  EXPECT_EQ(join_path("/", "a.png"), "/a.png");
  // An absolute second path replaces the base, and a base that already ends in a separator gets no
  // second one.
  EXPECT_EQ(join_path("/docs", "/abs.png"), "/abs.png");
  EXPECT_TRUE(is_absolute_path("/x"));
  EXPECT_FALSE(is_absolute_path("x/y"));
}

}  // namespace
}  // namespace pennaro
