/*
 * Runs the three shell integration commands through dispatch and checks both their JSON replies
 * and the exact text of the user registry store they leave. In that store, "key" lines name a key
 * with its backslashes doubled, and "value" lines carry a type number, a name and escaped data,
 * separated by tabs. PATH behaviour is given as case tables run against each command. The failure
 * tests force errors with a file-size limit, a value of a non-text type, or a directory standing
 * where the store file belongs.
 */
#include "platform/user_registry.hpp"

#include "registry_support.hpp"

#include "lib/json_text.hpp"

namespace pennaro {
namespace {

using namespace testing_support;

// Returns text as a quoted, escaped JSON string literal, which is the form replies use for their
// messages.
std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The closing sentences of the "added" reply, after the folder.
const std::string added_tail =
    "\n\nLes nouveaux terminaux verront le changement immédiatement. Pour les terminaux déjà ouverts, "
    "fermez-les et rouvrez-les.";

// The store holding only the user's Path with the given type.
std::string store_with_path(const std::string& escaped_text, int type = 1) {
  // The escaped text goes in verbatim, so a Windows backslash must already be doubled, as in
  // "C:\\\\Autres". Type 1 is a plain string and type 2 an expandable one.
  return "key\tEnvironment\nvalue\t" + std::to_string(type) + "\tPath\t" + escaped_text + "\n";
}

// Command names are matched exactly, so another letter case is unknown and dispatch gives no
// reply. Arguments are not read, so unrelated JSON is accepted.
TEST(ShellIntegration, TheThreeCommandsAreKnownAndIgnoreArguments) {
  RegistryHome home;
  for (const char* name : {"register_md_association", "add_to_path", "remove_from_path"}) {
    EXPECT_TRUE(dispatch_command(name, R"({"uri":"x"})").has_value()) << name;
  }
  EXPECT_FALSE(dispatch_command("Add_To_Path", "{}").has_value());
}

TEST(ShellIntegration, AssociationWritesTheFiveEntriesExactlyAndAgain) {
  RegistryHome home;
  const std::string exe = executable_path().path;
  // The store starts with another program's default value for .md, so the run shows that value is
  // replaced rather than kept beside the new one.
  home.write_store("key\tSoftware\\\\Classes\\\\.md\nvalue\t1\t\tAutre.Programme\n");
  const std::string expected =
      "key\tSoftware\\\\Classes\\\\.md\n"
      "value\t1\t\tPennaro.md\n"
      "key\tSoftware\\\\Classes\\\\Pennaro.md\n"
      "value\t1\t\tDocument Markdown (Pennaro)\n"
      "key\tSoftware\\\\Classes\\\\Pennaro.md\\\\DefaultIcon\n"
      "value\t1\t\t\"" + exe + "\",0\n"
      "key\tSoftware\\\\Classes\\\\Pennaro.md\\\\shell\n"
      "key\tSoftware\\\\Classes\\\\Pennaro.md\\\\shell\\\\open\n"
      "key\tSoftware\\\\Classes\\\\Pennaro.md\\\\shell\\\\open\\\\command\n"
      "value\t1\t\t\"" + exe + "\" \"%1\"\n"
      "key\tSoftware\\\\Classes\\\\.md\\\\OpenWithProgids\n"
      "value\t1\tPennaro.md\t\n";
  // The second run must leave the store byte for byte the same, which shows that rewriting
  // existing values neither duplicates nor reorders them.
  for (int run = 0; run < 2; ++run) {
    Reply reply = invoke("register_md_association");
    EXPECT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(home.read_store(), expected) << "run " << run;
  }
}

// The size limit equals the store as it stands after the first two entries are written to a fresh
// store. The third write therefore fails with EFBIG, and the two entries written earlier stay on
// disk. The system's error text becomes the reply.
TEST(ShellIntegration, AssociationStopsAtTheFirstFailureKeepingEarlierEntries) {
  RegistryHome home;
  const std::string exe = executable_path().path;
  const std::string after_two =
      "key\tSoftware\\\\Classes\\\\Pennaro.md\n"
      "value\t1\t\tDocument Markdown (Pennaro)\n"
      "key\tSoftware\\\\Classes\\\\Pennaro.md\\\\DefaultIcon\n"
      "value\t1\t\t\"" + exe + "\",0\n";
  {
    FileSizeLimit limit(after_two.size());
    Reply reply = invoke("register_md_association");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, json_string("File too large (os error 27)"));
  }
  EXPECT_EQ(home.read_store(), after_two);

  // A directory where the store file belongs makes the command fail with the EISDIR text.
  fs::remove(home.store());
  fs::create_directories(home.store());
  EXPECT_EQ(invoke("register_md_association").json, json_string("Is a directory (os error 21)"));
}

// One PATH case, run against a fresh RegistryHome. Its reply field selects a message through
// expected_reply.
struct PathCase {
  const char* name;
  std::optional<std::string> store;  // the store before, none for no file
  std::string reply;                 // which reply: "added", "already" or "removed"
  std::optional<std::string> after;  // the store after, none when it must stay as it was
};

// Cases are written with @ for the program folder, and ^ for it upper-cased.
std::string with_folder(std::string text) {
  // The placeholders are expanded at run time because the folder is the test program's own, which
  // is known only then.
  const std::string folder = test_program_folder();
  const std::string upper = ascii_upper(folder);
  std::string out;
  for (char c : text) {
    if (c == '@') {
      out += folder;
    } else if (c == '^') {
      out += upper;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Any kind other than "added" or "already" gives the removal message.
std::string expected_reply(const std::string& kind) {
  const std::string folder = test_program_folder();
  if (kind == "added") return json_string("Ajouté au PATH utilisateur :\n" + folder + added_tail);
  if (kind == "already") return json_string("Déjà dans le PATH : " + folder);
  return json_string("Retiré du PATH utilisateur :\n" + folder);
}

class PathCommand : public ::testing::TestWithParam<std::pair<const char*, PathCase>> {};

// When the case has no after value, the store must equal what it held before the command,
// including having no file at all.
TEST_P(PathCommand, WritesTheExpectedValue) {
  const auto& [command, c] = GetParam();
  RegistryHome home;
  if (c.store) home.write_store(with_folder(*c.store));
  const std::optional<std::string> before = home.read_store();
  Reply reply = invoke(command);
  EXPECT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, expected_reply(c.reply));
  EXPECT_EQ(home.read_store(), c.after ? std::optional(with_folder(*c.after)) : before);
}

// A match in any ASCII case with a trailing separator answers "already" and writes nothing. A
// leading blank makes a different entry. An expandable type (2) is kept. The value name is looked
// up without case, so "path" is rewritten in place beside the other values.
const PathCase add_cases[] = {
    {"absent", std::nullopt, "added", store_with_path("@")},
    {"empty", store_with_path(""), "added", store_with_path("@")},
    {"trailing_separator", store_with_path("C:\\\\Autres;"), "added", store_with_path("C:\\\\Autres;@")},
    {"two_entries", store_with_path("A;B"), "added", store_with_path("A;B;@")},
    {"upper_case_trailing_slash", store_with_path("A;^/;B"), "already", std::nullopt},
    {"trailing_backslash", store_with_path("@\\\\"), "already", std::nullopt},
    {"leading_blank_differs", store_with_path(" @"), "added", store_with_path(" @;@")},
    {"expandable_kept", store_with_path("%USERPROFILE%\\\\bin", 2), "added",
     store_with_path("%USERPROFILE%\\\\bin;@", 2)},
    {"other_values_untouched", "key\tEnvironment\nvalue\t1\tTEMP\tT\nvalue\t1\tpath\tA\n", "added",
     "key\tEnvironment\nvalue\t1\tTEMP\tT\nvalue\t1\tpath\tA;@\n"},
};

// Removal always rewrites the value, even when the folder was absent. So empty entries vanish, and
// a missing store is created holding an empty Path.
const PathCase remove_cases[] = {
    {"empties_and_trailing_slash", store_with_path("A;;@/;B;"), "removed", store_with_path("A;B")},
    {"not_there_still_written", store_with_path("A;;B"), "removed", store_with_path("A;B")},
    {"absent_creates_empty", std::nullopt, "removed", store_with_path("")},
    {"every_occurrence", store_with_path("@;A;^\\\\;B;@"), "removed", store_with_path("A;B")},
    {"expandable_kept", store_with_path("%USERPROFILE%\\\\bin;@", 2), "removed",
     store_with_path("%USERPROFILE%\\\\bin", 2)},
};

// Pairs each case with its command, so one parameterised test serves both tables.
std::vector<std::pair<const char*, PathCase>> tagged(const char* command, std::span<const PathCase> cases) {
  std::vector<std::pair<const char*, PathCase>> out;
  for (const PathCase& c : cases) out.emplace_back(command, c);
  return out;
}

// Lets gtest print a failing parameter as its command and case name instead of raw bytes.
void PrintTo(const std::pair<const char*, PathCase>& tagged_case, std::ostream* out) {
  *out << tagged_case.first << ' ' << tagged_case.second.name;
}

// Test names come out as command_case, for example "add_to_path_absent".
std::string path_case_name(const ::testing::TestParamInfo<std::pair<const char*, PathCase>>& info) {
  return std::string(info.param.first) + "_" + info.param.second.name;
}

INSTANTIATE_TEST_SUITE_P(Add, PathCommand, ::testing::ValuesIn(tagged("add_to_path", add_cases)), path_case_name);
INSTANTIATE_TEST_SUITE_P(Remove, PathCommand, ::testing::ValuesIn(tagged("remove_from_path", remove_cases)),
                         path_case_name);

// Adding, adding again, then removing restores the original value and keeps its expandable type.
TEST(ShellIntegration, AddThenRemoveRoundTrips) {
  RegistryHome home;
  home.write_store(store_with_path("A;B", 2));
  EXPECT_EQ(invoke("add_to_path").json, expected_reply("added"));
  EXPECT_EQ(invoke("add_to_path").json, expected_reply("already"));
  EXPECT_EQ(invoke("remove_from_path").json, expected_reply("removed"));
  EXPECT_EQ(home.read_store(), store_with_path("A;B", 2));
}

TEST(ShellIntegration, PathFailuresWriteNothing) {
  // Each pass uses a fresh home, so both commands meet the same three failures.
  for (const char* command : {"add_to_path", "remove_from_path"}) {
    RegistryHome home;
    // A value that is not text is left as it is.
    home.write_store("key\tEnvironment\nvalue\t4\tPath\t1\n");
    // Type 4 is not a text type, so reading fails before any write, and the reply carries the
    // "Lecture PATH" prefix.
    EXPECT_EQ(invoke(command).json, json_string("Lecture PATH : Invalid argument (os error 22)")) << command;
    EXPECT_EQ(home.read_store(), "key\tEnvironment\nvalue\t4\tPath\t1\n");

    // A store that cannot be read: the key cannot be opened.
    fs::remove(home.store());
    // Opening the key already needs the store, so a directory there fails at the open step, and
    // the reply names the key.
    fs::create_directories(home.store());
    EXPECT_EQ(invoke(command).json, json_string("Ouverture HKCU\\Environment : Is a directory (os error 21)"));
    fs::remove(home.store());

    // A store that cannot be written: the old value stays.
    const std::string before = store_with_path("A;;B");
    home.write_store(before);
    {
      // Ten bytes is below the store's size, so the rewrite fails. The old file must stay, and
      // entry_count of 1 shows that no temporary file is left beside it.
      FileSizeLimit limit(10);
      Reply reply = invoke(command);
      EXPECT_FALSE(reply.ok);
      EXPECT_EQ(reply.json, json_string("Écriture PATH : File too large (os error 27)")) << command;
    }
    EXPECT_EQ(home.read_store(), before);
    EXPECT_EQ(entry_count(home.store().parent_path()), 1u);
  }
}

}  // namespace
}  // namespace pennaro
