#include "parser/export_paths.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

TEST(ExportTitle, IsTheStemOfTheFileName) {
  struct Case {
    const char* path;
    const char* title;
  };
  for (const Case& c : {
           Case{"/tmp/rapport.final.html", "rapport.final"},
           Case{"rapport.html", "rapport"},
           Case{"notes", "notes"},
           Case{"/home/u/.bashrc", ".bashrc"},
           Case{"/home/u/a.", "a"},
           Case{"/home/u/..x", "."},
           Case{"/tmp/export.html/", "export"},
           Case{"/tmp/dir/.", "dir"},
           Case{"/", "Pennaro"},
           Case{"a/..", "Pennaro"},
           Case{".", "Pennaro"},
           Case{"", "Pennaro"},
       }) {
    EXPECT_EQ(export_title(c.path), c.title) << c.path;
  }
}

TEST(PathParent, DropsTheLastComponent) {
  EXPECT_EQ(path_parent("/docs/note.md"), "/docs");
  EXPECT_EQ(path_parent("/note.md"), "/");
  EXPECT_EQ(path_parent("docs/sub/"), "docs");
  EXPECT_EQ(path_parent("note.md"), "");
  EXPECT_EQ(path_parent("/"), std::nullopt);
  EXPECT_EQ(path_parent(""), std::nullopt);
}

TEST(PathExtension, IsTakenFromTheFileName) {
  EXPECT_EQ(path_extension("/a.b/logo.PNG"), "PNG");
  EXPECT_EQ(path_extension("/a.b/logo"), std::nullopt);
  EXPECT_EQ(path_extension(".hidden"), std::nullopt);
  EXPECT_EQ(path_extension("a/.."), std::nullopt);
}

TEST(JoinPath, AddsOneSeparatorAndKeepsAbsolutePaths) {
  EXPECT_EQ(join_path("/docs", "img/a.png"), "/docs/img/a.png");
  EXPECT_EQ(join_path("/", "a.png"), "/a.png");
  EXPECT_EQ(join_path("/docs", "/abs.png"), "/abs.png");
  EXPECT_TRUE(is_absolute_path("/x"));
  EXPECT_FALSE(is_absolute_path("x/y"));
}

}  // namespace
}  // namespace pennaro
