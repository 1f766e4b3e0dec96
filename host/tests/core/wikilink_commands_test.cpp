/*
 * Tests how a wikilink target becomes a file path and how the Markdown entries beside the current
 * document are listed. The helpers are checked directly first: wikilink_file_name adds the
 * extension, base_folder picks the folder, markdown_stem recognises Markdown names, and
 * order_sibling_stems sorts and thins a listing. The resolve_wikilink and list_md_siblings
 * commands then run through invoke against temporary folders, and their replies are compared as
 * exact JSON text. Expected paths are joined with '/', following POSIX rules.
 */
#include "lib/json_text.hpp"
#include "lib/sibling_names.hpp"
#include "lib/wikilink_commands.hpp"
#include "test_support.hpp"

namespace pennaro {
namespace {

using namespace testing_support;

// Builds the argument object, with both strings escaped by json_string.
std::string resolve_args(const std::string& current, const std::string& href) {
  return "{\"current\":" + json_string(current) + ",\"href\":" + json_string(href) + "}";
}

// The expected reply text, with target before exists.
std::string resolved(const std::string& target, bool exists) {
  return "{\"target\":" + json_string(target) + ",\"exists\":" + (exists ? "true" : "false") + "}";
}

// ".md" is recognised in any case and left as written. Any other ending, such as ".markdown",
// still gets ".md" appended. The empty name becomes ".md", and spaces are kept.
TEST(WikilinkName, AddsMdUnlessPresentInAnyCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Idées", "Idées.md"},
      {"Idées.MD", "Idées.MD"},
      {"Plan.Md", "Plan.Md"},
      {"Idées.markdown", "Idées.markdown.md"},
      {"", ".md"},
      {"md", "md.md"},
      {".md", ".md"},
      {" Nom ", " Nom .md"},
  };
  for (const auto& [href, name] : cases) EXPECT_EQ(wikilink_file_name(href), name) << href;
}

// Uses the current document's parent folder. A bare name (parent ""), an empty or absent document,
// or "/" (no parent) falls back to the process's current folder.
TEST(BaseFolder, ParentOrCurrentFolder) {
  std::string here = fs::current_path().string();
  EXPECT_EQ(base_folder(std::string("/home/n/Plan.md")), "/home/n");
  EXPECT_EQ(base_folder(std::string("Plan.md")), here);
  EXPECT_EQ(base_folder(std::string("")), here);
  EXPECT_EQ(base_folder(std::nullopt), here);
  EXPECT_EQ(base_folder(std::string("/")), here);
}

// The target keeps the href's case, so on a case-sensitive file system "Idées.MD" does not match
// Idées.md. The folder named Nom.md reports false, so only a non-folder counts as existing. ".."
// is kept unresolved.
TEST(ResolveWikilink, TargetsAndExistence) {
  TempFolder folder;
  write_bytes(folder / "Idées.md", "x");
  fs::create_directory(folder.path() / "Nom.md");
  fs::create_directory(folder.path() / "sous");
  write_bytes(folder.path() / "sous" / "Nom.md", "x");
  std::string current = folder / "Plan.md";  // need not exist
  const std::string base = folder.path().string();
  struct Case {
    const char* href;
    std::string target;
    bool exists;
  };
  const Case cases[] = {
      {"Idées", base + "/Idées.md", true},
      {"Idées.MD", base + "/Idées.MD", false},
      {"Idées.markdown", base + "/Idées.markdown.md", false},
      {"Nom", base + "/Nom.md", false},  // a folder is not a document
      {"sous/Nom", base + "/sous/Nom.md", true},
      {"../Nom", base + "/../Nom.md", false},
      {"", base + "/.md", false},
  };
  for (const Case& c : cases) {
    Reply reply = invoke("resolve_wikilink", resolve_args(current, c.href));
    EXPECT_TRUE(reply.ok) << c.href;
    EXPECT_EQ(reply.json, resolved(c.target, c.exists)) << c.href;
  }
  // An absolute href replaces the base folder.
  Reply absolute = invoke("resolve_wikilink", resolve_args(current, base + "/sous/Nom"));
  EXPECT_EQ(absolute.json, resolved(base + "/sous/Nom.md", true));
}

// A null, absent or bare-name current document all resolve against the process's current folder;
// "zz-none" is taken to be absent there.
TEST(ResolveWikilink, WithoutCurrentDocumentUsesTheCurrentFolder) {
  std::string here = fs::current_path().string();
  EXPECT_EQ(invoke("resolve_wikilink", R"({"current":null,"href":"zz-none"})").json,
            resolved(here + "/zz-none.md", false));
  EXPECT_EQ(invoke("resolve_wikilink", R"({"href":"zz-none"})").json, resolved(here + "/zz-none.md", false));
  EXPECT_EQ(invoke("resolve_wikilink", R"({"current":"Plan.md","href":"zz-none"})").json,
            resolved(here + "/zz-none.md", false));
}

// current is read before href. Its wrong type is reported even though href is also missing. Once
// current is valid, the missing href is reported, while an absent current is allowed.
TEST(ResolveWikilink, ArgumentsReadInOrder) {
  EXPECT_EQ(invoke("resolve_wikilink", R"({"current":5})").json,
            R"("invalid args `current` for command `resolve_wikilink`: invalid type: integer `5`, expected a string")");
  EXPECT_EQ(invoke("resolve_wikilink", R"({"current":"/a/b.md"})").json,
            R"("invalid args `href` for command `resolve_wikilink`: command resolve_wikilink missing required key href")");
}

// Only a ".md" ending counts, in any case, and the stem before it must be non-empty, so ".md"
// fails and "..md" gives ".". A name that is not valid UTF-8 is rejected, while accented UTF-8
// names pass.
TEST(MarkdownStem, ExtensionRules) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a.md", "a"},         {"a.MD", "a"},         {"a.Md", "a"},       {"a.mD", "a"},
      {"a.b.md", "a.b"},     {".md", std::nullopt}, {"..md", "."},       {"md", std::nullopt},
      {"a.markdown", std::nullopt}, {"a.mdown", std::nullopt}, {"a.mkd", std::nullopt},
      {"a.md.txt", std::nullopt}, {"a.", std::nullopt}, {"\xFF.md", std::nullopt},
      {"été.md", "été"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(markdown_stem(name), stem) << name;
}

// The sort key is the full lower-case form, and the sort is stable, so equal keys keep their
// listing order ("b","A","a" gives "A","a"). Only exact duplicates that end up adjacent are then
// removed. Accented names sort after ASCII ones, and a lower form that extends another sorts after
// it, as "İ" does after "i".
TEST(SiblingOrder, SortsByLowerCaseStablyAndDropsExactNeighbours) {
  struct Case {
    std::vector<std::string> listed;
    std::vector<std::string> ordered;
  };
  const Case cases[] = {
      {{"b", "A", "a", "z"}, {"A", "a", "b", "z"}},
      {{"b", "a", "A", "z"}, {"a", "A", "b", "z"}},
      {{"été", "Zoo"}, {"Zoo", "été"}},
      {{"Été", "zoo", "éa"}, {"zoo", "éa", "Été"}},
      {{"a", "a", "b"}, {"a", "b"}},
      {{"Plan", "plan", "Plan"}, {"Plan", "plan", "Plan"}},  // not neighbours once sorted stably
      {{"ab", "a", "A"}, {"a", "A", "ab"}},
      {{"ΣΑΣ", "σας"}, {"ΣΑΣ", "σας"}},  // full lower-case forms, final sigma included
      {{"İ", "i"}, {"i", "İ"}},           // "i̇" (two code points) sorts after "i"
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> stems = c.listed;
    order_sibling_stems(stems);
    EXPECT_EQ(stems, c.ordered);
  }
}

// Only the base folder's own entries are listed, without recursion. A folder named z.md still
// yields "z", and the current document's own stem "Plan" appears. c.txt, ".md" and x.markdown fail
// markdown_stem.
TEST(ListMdSiblings, ListsMarkdownEntriesOfTheBaseFolder) {
  TempFolder folder;
  for (const char* name : {"b.md", "A.md", "c.txt", ".md", "Zoo.md", "été.md", "x.markdown", "Plan.md"}) {
    write_bytes(folder / name, "x");
  }
  fs::create_directory(folder.path() / "z.md");
  fs::create_directory(folder.path() / "sub");
  write_bytes(folder.path() / "sub" / "deep.md", "x");
  Reply reply = invoke("list_md_siblings", "{\"current\":" + json_string(folder / "Plan.md") + "}");
  EXPECT_EQ(reply.json, R"(["A","b","Plan","z","Zoo","été"])");
}

// The listing order is not fixed, so all three outcomes are accepted. a.md and a.MD both give "a",
// which is removed only when the two copies end up adjacent.
TEST(ListMdSiblings, CaseVariantsFromTheListing) {
  TempFolder folder;
  write_bytes(folder / "a.md", "x");
  write_bytes(folder / "a.MD", "x");
  write_bytes(folder / "A.md", "x");
  Reply reply = invoke("list_md_siblings", "{\"current\":" + json_string(folder / "n.md") + "}");
  // Whatever the listing's order, "a" and "a" meet once sorted only if adjacent; "A" stays.
  EXPECT_TRUE(reply.json == R"(["a","A"])" || reply.json == R"(["A","a"])" || reply.json == R"(["a","A","a"])")
      << reply.json;
}

// A folder that cannot be listed, whether missing or actually a file, gives an ok empty list. A
// non-string current is an argument failure.
TEST(ListMdSiblings, EveryFailureIsAnEmptyList) {
  TempFolder folder;
  write_bytes(folder / "file", "x");
  EXPECT_EQ(invoke("list_md_siblings", "{\"current\":" + json_string(folder / "absent/n.md") + "}").json, "[]");
  EXPECT_EQ(invoke("list_md_siblings", "{\"current\":" + json_string(folder / "file/n.md") + "}").json, "[]");
  EXPECT_FALSE(invoke("list_md_siblings", R"({"current":1})").ok);
}

// The working folder is restored right after the two calls, before the checks, so later tests see
// the original folder.
TEST(ListMdSiblings, WithoutCurrentListsTheCurrentFolder) {
  TempFolder folder;
  write_bytes(folder / "Note.md", "x");
  fs::path old = fs::current_path();
  fs::current_path(folder.path());
  Reply null_current = invoke("list_md_siblings", R"({"current":null})");
  Reply bare_name = invoke("list_md_siblings", R"({"current":"Plan.md"})");
  fs::current_path(old);
  EXPECT_EQ(null_current.json, R"(["Note"])");
  EXPECT_EQ(bare_name.json, R"(["Note"])");
}

}  // namespace
}  // namespace pennaro
