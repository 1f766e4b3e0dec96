/*
 * Table-driven checks of the path helpers: equality under Windows and POSIX rules, joining a base
 * folder with a name, and finding a parent folder, plus how push_recent_path uses an equality
 * function to thin a recent list. Each row is fed to the function under test, and the row's own
 * text goes into the failure message so a broken row names itself. Equality rows run in both
 * argument orders, so each case also asserts that the comparison is symmetric.
 */
#include "platform/path_rules.hpp"
#include "lib/recent_files.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

// One equality row: two spellings and whether the rules must call them the same path.
struct SamePathCase {
  const char* a;
  const char* b;
  bool same;
};

// Expected Windows rules: '/' and '\' are interchangeable, repeated and trailing separators are
// ignored, and "." segments vanish. The drive letter is compared without case, but the rest of the
// path is compared with case. ".." is never resolved, and a leading "./" stays significant.
// Drive-relative "C:a", rooted "\a", absolute "C:\a" and UNC "\\server\share" are four distinct
// kinds that never match each other.
TEST(PathRules, WindowsEquality) {
  const SamePathCase cases[] = {
      {"C:\\Docs\\A.md", "c:/Docs//A.md/", true},
      {"C:\\Docs\\A.md", "C:\\docs\\a.md", false},
      {"C:\\Docs\\A.md", "C:\\Docs\\.\\A.md", true},
      {"a/./b", "a/b", true},
      {"./a", "a", false},
      {".\\a", "./a", true},
      {"a\\..\\b", "b", false},
      {"a/../b", "a\\..\\b", true},
      {"C:\\a", "C:a", false},
      {"\\a", "a", false},
      {"C:\\a", "\\a", false},
      {"D:\\x.md", "d:\\x.md", true},
      {"a\\\\\\b\\\\", "a/b", true},
      {"", "", true},
      {"x", "x", true},
      {"C:.\\a", "C:a", false},
      {"\\\\server\\share\\a", "\\server\\share\\a", false},
      {"\\\\server\\share\\a", "//server/share//a/", true},
      {"\\\\server\\share", "\\\\server\\share\\", true},
      {"\\\\server\\share\\a", "\\\\SERVER\\share\\a", false},
      {"\\\\server\\share\\a", "C:\\server\\share\\a", false},
  };
  for (const SamePathCase& c : cases) {
    // The swapped call below makes the same row prove symmetry.
    EXPECT_EQ(windows_same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(windows_same_path(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

// Under POSIX rules only '/' separates, so "a\b" is a single name, and case matters everywhere,
// including in a "C:" prefix.
TEST(PathRules, PosixEquality) {
  const SamePathCase cases[] = {
      {"/docs/A.md", "/docs//A.md/", true},
      {"/docs/A.md", "/docs/a.md", false},
      {"/docs/./A.md", "/docs/A.md", true},
      {"./a", "a", false},
      {"a/../b", "b", false},
      {"/a", "a", false},
      {"a\\b", "a/b", false},
      {"C:/a", "c:/a", false},
      {"", "", true},
  };
  for (const SamePathCase& c : cases) {
    EXPECT_EQ(posix_same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(posix_same_path(c.b, c.a), c.same) << c.b << " vs " << c.a;
  }
}

// The pushed spelling goes to the front, and each entry the rule calls equal to it is removed.
// Here "c:/Docs//A.md/" is removed, while "C:\docs\a.md" differs in folder case, so it stays. The
// survivors keep their order.
TEST(PathRules, PushRecentWithWindowsRules) {
  std::vector<std::string> recent = {"c:/Docs//A.md/", "D:\\x.md", "C:\\docs\\a.md"};
  push_recent_path(recent, "C:\\Docs\\A.md", windows_same_path);
  EXPECT_EQ(recent, (std::vector<std::string>{"C:\\Docs\\A.md", "D:\\x.md", "C:\\docs\\a.md"}));
}

// All three spellings of "/a/x.md" are removed, not just the first match, leaving only the new
// entry and "/b.md".
TEST(PathRules, PushRecentRemovesEverySamePath) {
  std::vector<std::string> recent = {"/a/x.md", "/b.md", "/a//x.md", "/a/./x.md/"};
  push_recent_path(recent, "/a/x.md", posix_same_path);
  EXPECT_EQ(recent, (std::vector<std::string>{"/a/x.md", "/b.md"}));
}

struct JoinCase {
  const char* base;
  const char* name;
  const char* joined;
};

// One separator is added only when the base lacks a trailing one, and the base's style is kept. A
// name with a drive, even drive-relative, or a UNC prefix replaces the base. A rooted "\Nom.md"
// keeps the base's drive or share root, but with the root-less base "Notes" it is returned alone.
// A bare "C:" base yields drive-relative "C:Nom.md", and ".." is copied verbatim.
TEST(PathRules, WindowsJoin) {
  const JoinCase cases[] = {
      {"D:\\Notes", "Idées.md", "D:\\Notes\\Idées.md"},
      {"D:\\Notes\\", "a.md", "D:\\Notes\\a.md"},
      {"D:/Notes/", "a.md", "D:/Notes/a.md"},
      {"D:\\Notes", "sous\\Nom.md", "D:\\Notes\\sous\\Nom.md"},
      {"D:\\Notes", "..\\Nom.md", "D:\\Notes\\..\\Nom.md"},
      {"D:\\Notes", "E:\\Autre\\Nom.md", "E:\\Autre\\Nom.md"},
      {"D:\\Notes", "C:Nom.md", "C:Nom.md"},
      {"D:\\Notes", "\\Nom.md", "D:\\Nom.md"},
      {"\\\\srv\\share\\Notes", "\\Nom.md", "\\\\srv\\share\\Nom.md"},
      {"D:\\Notes", "\\\\srv\\share\\Nom.md", "\\\\srv\\share\\Nom.md"},
      {"Notes", "\\Nom.md", "\\Nom.md"},
      {"C:", "Nom.md", "C:Nom.md"},
      {"", "Nom.md", "Nom.md"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(windows_join_path(c.base, c.name), c.joined) << c.base << " + " << c.name;
}

// A name starting with '/' replaces the base, and '\' is an ordinary character that is never
// split.
TEST(PathRules, PosixJoin) {
  const JoinCase cases[] = {
      {"/home/n", "Idées.md", "/home/n/Idées.md"},
      {"/home/n/", "a.md", "/home/n/a.md"},
      {"/", "a.md", "/a.md"},
      {"/home/n", "/etc/x.md", "/etc/x.md"},
      {"/home/n", "sous\\Nom.md", "/home/n/sous\\Nom.md"},
      {"/home/n", "../Nom.md", "/home/n/../Nom.md"},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(posix_join_path(c.base, c.name), c.joined) << c.base << " + " << c.name;
}

// nullopt means there is no parent; an empty string is the parent of a bare name that has no
// folder part.
struct ParentCase {
  const char* path;
  std::optional<std::string> parent;
};

// Trailing separators are dropped before the last segment is cut, so "a\b\\" gives "a". A root
// keeps its separator ("D:\"), while a drive-relative name keeps only "C:". A root, a bare drive,
// a lone "\" and "" have no parent.
TEST(PathRules, WindowsParent) {
  const ParentCase cases[] = {
      {"D:\\Notes\\Plan.md", "D:\\Notes"},
      {"D:/Notes/Plan.md", "D:/Notes"},
      {"D:\\Notes\\", "D:\\"},
      {"D:\\Plan.md", "D:\\"},
      {"Plan.md", ""},
      {"C:\\", std::nullopt},
      {"C:", std::nullopt},
      {"\\", std::nullopt},
      {"", std::nullopt},
      {"a\\b\\\\", "a"},
      {"C:Plan.md", "C:"},
  };
  for (const ParentCase& c : cases) EXPECT_EQ(windows_parent_path(c.path), c.parent) << c.path;
}

// "/" has no parent. Because '\' is not a separator here, "a\b.md" is a bare name with parent "".
TEST(PathRules, PosixParent) {
  const ParentCase cases[] = {
      {"/home/n/Plan.md", "/home/n"}, {"/Plan.md", "/"}, {"/", std::nullopt},   {"Plan.md", ""},
      {"a/b/", "a"},                  {"a\\b.md", ""},   {"/a//b//", "/a"}, {"", std::nullopt},
  };
  for (const ParentCase& c : cases) EXPECT_EQ(posix_parent_path(c.path), c.parent) << c.path;
}

}  // namespace
}  // namespace pennaro
