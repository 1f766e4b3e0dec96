// The .md association and the user PATH on the registry of the Wine prefix, read back through
// `reg query`. This program runs from C:\Outils\Editeur, the program folder of the cases.
#include "windows_test_support.hpp"

#include "lib/dispatch.hpp"
#include "lib/json_text.hpp"
#include "lib/shell_integration_commands.hpp"
#include "platform/executable_path.hpp"
#include "platform/system_error.hpp"

namespace pennaro {
namespace {

using namespace windows_testing;

// The program folder the tests run from; every expected PATH entry and reply is built from it.
const std::string folder = "C:\\Outils\\Editeur";

// Runs the command through dispatch_command with an empty JSON object as its arguments and returns
// the reply as JSON text; an unhandled command records a failure and returns an empty string,
// which fails the caller's comparison too.
std::string invoke(std::string_view command) {
  std::optional<CommandReply> reply = dispatch_command(command, "{}");
  if (!reply) {
    ADD_FAILURE() << "command not handled: " << command;
    return {};
  }
  return reply->json_text();
}

// Expected replies as JSON string literals: json_string quotes and escapes each message, with the
// folder inside.
const std::string added = json_string(
    "Ajouté au PATH utilisateur :\n" + folder +
    "\n\nLes nouveaux terminaux verront le changement immédiatement. Pour les terminaux déjà ouverts, "
    "fermez-les et rouvrez-les.");
const std::string already = json_string("Déjà dans le PATH : " + folder);
const std::string removed = json_string("Retiré du PATH utilisateur :\n" + folder);

TEST(ShellIntegration, RunsFromTheProgramFolderOfTheCases) {
  // If the program ran from any other folder, every case below would test against the wrong entry.
  ASSERT_EQ(program_folder(executable_path().path), folder) << executable_path().path;
}

// The user's Path of the prefix, set aside and put back around each test.
class UserPath : public ::testing::Test {
 protected:
  // The current Path is saved and then deleted, so each case starts with no Path value unless it
  // writes one.
  void SetUp() override {
    saved_ = reg_query("Environment", "Path");
    delete_raw_value("Environment", "Path");
  }
  void TearDown() override {
    delete_raw_value("Environment", "Path");
    // Only REG_EXPAND_SZ is restored with its own type; any other saved type is put back as
    // REG_SZ.
    if (saved_) set_raw_text("Environment", "Path", saved_->data, saved_->type == "REG_EXPAND_SZ" ? REG_EXPAND_SZ : REG_SZ);
  }

 private:
  std::optional<RegQueryValue> saved_;
};

struct PathCase {
  const char* name;
  const char* command;
  std::optional<RegQueryValue> before;  // none: no Path value
  const std::string* reply;
  std::optional<RegQueryValue> after;
};

// Lets GoogleTest print a case by its name in failure messages.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class PathCommand : public UserPath, public ::testing::WithParamInterface<PathCase> {};

RegQueryValue sz(std::string data) { return {"REG_SZ", std::move(data)}; }
RegQueryValue expand_sz(std::string data) { return {"REG_EXPAND_SZ", std::move(data)}; }

TEST_P(PathCommand, WritesWhatRegQueryShows) {
  const PathCase& c = GetParam();
  // The starting value is written with its own type, so the cases can check that the type survives
  // the command.
  if (c.before) {
    set_raw_text("Environment", "Path", c.before->data, c.before->type == "REG_EXPAND_SZ" ? REG_EXPAND_SZ : REG_SZ);
  }
  EXPECT_EQ(invoke(c.command), *c.reply);
  EXPECT_EQ(reg_query("Environment", "Path"), c.after);
}

// An entry matches the folder when it differs only in letter case or a trailing separator; forward
// slashes or a leading blank make it another entry. Adding appends after one semicolon without
// doubling a trailing one. Removing drops every match and every empty entry, writes even when
// nothing matched, and creates an empty value when none existed.
const PathCase path_cases[] = {
    {"add_absent", "add_to_path", std::nullopt, &added, sz(folder)},
    {"add_empty", "add_to_path", sz(""), &added, sz(folder)},
    {"add_after_trailing_semicolon", "add_to_path", sz("C:\\Autres;"), &added, sz("C:\\Autres;" + folder)},
    {"add_after_entries", "add_to_path", sz("A;B"), &added, sz("A;B;" + folder)},
    {"already_lower_case_trailing_slash", "add_to_path", sz("A;c:\\outils\\editeur/;B"), &already,
     sz("A;c:\\outils\\editeur/;B")},
    {"forward_slashes_differ", "add_to_path", sz("C:/Outils/Editeur"), &added, sz("C:/Outils/Editeur;" + folder)},
    {"leading_blank_differs", "add_to_path", sz(" " + folder), &added, sz(" " + folder + ";" + folder)},
    {"add_keeps_expandable", "add_to_path", expand_sz("%USERPROFILE%\\bin"), &added,
     expand_sz("%USERPROFILE%\\bin;" + folder)},
    {"remove_drops_empties", "remove_from_path", sz("A;;C:\\Outils\\Editeur/;B;"), &removed, sz("A;B")},
    {"remove_absent_folder_still_writes", "remove_from_path", sz("A;B"), &removed, sz("A;B")},
    {"remove_every_occurrence", "remove_from_path", sz(folder + ";A;C:\\OUTILS\\EDITEUR\\;B;" + folder), &removed,
     sz("A;B")},
    {"remove_without_value_creates_it_empty", "remove_from_path", std::nullopt, &removed, sz("")},
    {"remove_keeps_expandable", "remove_from_path", expand_sz("%USERPROFILE%\\bin;" + folder), &removed,
     expand_sz("%USERPROFILE%\\bin")},
};

INSTANTIATE_TEST_SUITE_P(Cases, PathCommand, ::testing::ValuesIn(path_cases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(UserPath, ValueLongerThanTheFirstReadIsKeptWhole) {
  std::string entries;
  // Entries grow past 3000 characters, then the trailing semicolon is dropped; with the NUL that
  // is at least (3000 + 1) * 2 = 6002 bytes, well over the 2048-byte first read the assertion
  // checks.
  for (int i = 0; entries.size() < 3000; ++i) entries += "C:\\Programmes\\Outil" + std::to_string(i) + ";";
  entries.pop_back();
  ASSERT_GT((entries.size() + 1) * 2, 2048u);
  set_raw_text("Environment", "Path", entries, REG_EXPAND_SZ);
  EXPECT_EQ(invoke("add_to_path"), added);
  EXPECT_EQ(reg_query("Environment", "Path"), expand_sz(entries + ";" + folder));
  EXPECT_EQ(invoke("add_to_path"), already);  // the folder is found past the first 2,048 bytes
  EXPECT_EQ(invoke("remove_from_path"), removed);
  EXPECT_EQ(reg_query("Environment", "Path"), expand_sz(entries));
}

TEST_F(UserPath, AddThenRemoveRoundTrips) {
  // From "A;B" as REG_EXPAND_SZ, adding twice then removing must leave the same text and type.
  set_raw_text("Environment", "Path", "A;B", REG_EXPAND_SZ);
  EXPECT_EQ(invoke("add_to_path"), added);
  EXPECT_EQ(invoke("add_to_path"), already);
  EXPECT_EQ(invoke("remove_from_path"), removed);
  EXPECT_EQ(reg_query("Environment", "Path"), expand_sz("A;B"));
}

TEST_F(UserPath, ValueThatIsNotTextIsRefusedAndLeftAlone) {
  const DWORD number = 7;
  for (const char* command : {"add_to_path", "remove_from_path"}) {
    // The DWORD is written again before each command, so each command meets the untouched value;
    // the reply carries the read error text for 222.
    set_raw_value("Environment", "Path", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(invoke(command), json_string("Lecture PATH : " + system_error_text(222))) << command;
    EXPECT_EQ(reg_query("Environment", "Path"), (RegQueryValue{"REG_DWORD", "0x7"})) << command;
  }
}

TEST_F(UserPath, MultiStringStaysAList) {
  // The literal holds A, NUL, B, NUL and the implicit terminator; the folder is appended to the
  // last item, so reg query shows two items, the folder on the second, and the list type kept.
  const wchar_t list[] = L"A\0B\0";
  set_raw_value("Environment", "Path", REG_MULTI_SZ, list, sizeof list);
  EXPECT_EQ(invoke("add_to_path"), added);
  EXPECT_EQ(reg_query("Environment", "Path"), (RegQueryValue{"REG_MULTI_SZ", "A\\0B;" + folder}));
}

const std::string classes = "Software\\Classes";

class Association : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Removes both keys the association writes, so each test starts and ends without them.
  static void clear() {
    delete_key_tree(classes + "\\Pennaro.md");
    delete_key_tree(classes + "\\.md");
  }
};

// The values under a key and all its sub-keys, as `reg query /s` lists them.
std::size_t value_lines(const std::string& key) {
  // Lists the key with /s and counts each run of four blanks followed by REG_, which stands before
  // the type on each value line.
  std::string listing = output_of(L"reg.exe query \"HKCU\\" + wide_from_utf8(key) + L"\" /s");
  std::size_t count = 0;
  for (std::size_t at = listing.find("    REG_"); at != std::string::npos; at = listing.find("    REG_", at + 1)) ++count;
  return count;
}

TEST_F(Association, FiveEntriesWrittenTwiceAreTheSameFive) {
  // Another program named as the handler before: it is replaced.
  set_raw_text(classes + "\\.md", "", "Autre.Programme");
  const std::string exe = executable_path().path;
  ASSERT_EQ(exe, folder + "\\shell_integration_tests.exe");
  // The second run checks that registering again overwrites the same values instead of adding
  // more.
  for (int run = 0; run < 2; ++run) {
    // A successful registration replies with JSON null.
    EXPECT_EQ(invoke("register_md_association"), "null") << run;
    EXPECT_EQ(reg_query(classes + "\\Pennaro.md", ""), sz("Document Markdown (Pennaro)")) << run;
    // The icon is the quoted executable path with index 0, and the open command quotes "%1" so a
    // document path with blanks arrives as one argument.
    EXPECT_EQ(reg_query(classes + "\\Pennaro.md\\DefaultIcon", ""), sz("\"" + exe + "\",0")) << run;
    EXPECT_EQ(reg_query(classes + "\\Pennaro.md\\shell\\open\\command", ""), sz("\"" + exe + "\" \"%1\"")) << run;
    EXPECT_EQ(reg_query(classes + "\\.md", ""), sz("Pennaro.md")) << run;
    EXPECT_EQ(reg_query(classes + "\\.md\\OpenWithProgids", "Pennaro.md"), sz("")) << run;
  }
  // Nothing else was written under the two keys: three values under one, two under the other.
  EXPECT_EQ(value_lines(classes + "\\Pennaro.md"), 3u);
  EXPECT_EQ(value_lines(classes + "\\.md"), 2u);
}

}  // namespace
}  // namespace pennaro
