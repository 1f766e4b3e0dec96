/*
 * Checks the pure PATH-text helpers without touching the registry or the file system.
 * normalize_path_entry decides when two entries count as the same folder, and path_with_folder and
 * path_without_folder use that comparison to add or drop a folder in a semicolon-separated list.
 * program_folder derives the folder that holds an executable. Table-driven suites pin each edge
 * case: separators, letter case, blanks, unexpanded variables and empty entries.
 */
#include "lib/shell_integration_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pennaro {
namespace {

// Every add and remove case compares against this folder. The cases spell it with other letter
// case, other slashes or trailing separators to show which spellings still match.
const std::string folder = "C:\\Outils\\Editeur";

// Normalising strips any run of trailing backslashes and slashes and lowers ASCII letters only.
// Blanks, inner forward slashes and %VAR% text stay as typed, so "\\/" alone normalises to the
// empty string.
TEST(NormalizePathEntry, OnlyTrailingSeparatorsAndAsciiCaseGo) {
  EXPECT_EQ(normalize_path_entry("C:\\Outils\\Editeur\\/\\"), "c:\\outils\\editeur");
  EXPECT_EQ(normalize_path_entry("c:\\outils\\editeur/"), "c:\\outils\\editeur");
  EXPECT_EQ(normalize_path_entry("C:/Outils/Editeur"), "c:/outils/editeur");
  EXPECT_EQ(normalize_path_entry(" C:\\Outils "), " c:\\outils ");
  EXPECT_EQ(normalize_path_entry("%USERPROFILE%\\Bin"), "%userprofile%\\bin");
  EXPECT_EQ(normalize_path_entry("C:\\Éditeur"), "c:\\Éditeur");  // only A to Z are lowered
  EXPECT_EQ(normalize_path_entry("\\/"), "");
}

// One add case: name labels the generated test, and path is the PATH text before the call.
struct AddCase {
  const char* name;
  std::string path;
  std::optional<std::string> expected;  // none: already there
};

class PathWithFolder : public ::testing::TestWithParam<AddCase> {};

// path_with_folder answers nullopt rather than the unchanged text when an entry already matches,
// so a caller can tell "found" from "appended".
TEST_P(PathWithFolder, AppendsOnceOrFindsIt) {
  EXPECT_EQ(path_with_folder(GetParam().path, folder), GetParam().expected);
}

// A ';' is inserted only when the text is non-empty and does not already end with one. So "" gives
// the folder alone, "C:\\Autres;" gains no second separator, and ";" becomes ";" plus the folder.
// Entries match only after normalising, so a leading blank, forward slashes, an unexpanded
// variable or a longer name still appends.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathWithFolder,
    ::testing::Values(AddCase{"empty", "", folder}, AddCase{"trailing_separator", "C:\\Autres;", "C:\\Autres;" + folder},
                      AddCase{"plain", "A;B", "A;B;" + folder}, AddCase{"only_separator", ";", ";" + folder},
                      AddCase{"lower_case_trailing_slash", "A;c:\\outils\\editeur/;B", std::nullopt},
                      AddCase{"trailing_backslashes", "C:\\Outils\\Editeur\\\\", std::nullopt},
                      AddCase{"exact_last", "A;" + folder, std::nullopt},
                      AddCase{"forward_slashes_differ", "C:/Outils/Editeur", "C:/Outils/Editeur;" + folder},
                      AddCase{"leading_blank_differs", " C:\\Outils\\Editeur", " C:\\Outils\\Editeur;" + folder},
                      AddCase{"variables_not_expanded", "%TOOLS%\\Editeur", "%TOOLS%\\Editeur;" + folder},
                      AddCase{"longer_name_differs", "C:\\Outils\\Editeur2", "C:\\Outils\\Editeur2;" + folder}),
    [](const auto& info) { return std::string(info.param.name); });

// Remove cases always expect text, because the list is rebuilt whether or not the folder was
// found.
struct RemoveCase {
  const char* name;
  std::string path;
  std::string expected;
};

class PathWithoutFolder : public ::testing::TestWithParam<RemoveCase> {};

// Removal drops every entry whose normalised form matches the folder, and also every empty entry.
// It joins the rest with single ';', keeping their order and blanks, so
// "A;;C:\\Outils\\Editeur/;B;" becomes "A;B".
TEST_P(PathWithoutFolder, DropsEveryMatchAndEmptyEntries) {
  EXPECT_EQ(path_without_folder(GetParam().path, folder), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathWithoutFolder,
    ::testing::Values(RemoveCase{"spec_example", "A;;C:\\Outils\\Editeur/;B;", "A;B"},
                      RemoveCase{"absent", "A;B", "A;B"}, RemoveCase{"empty", "", ""},
                      RemoveCase{"only_folder", folder, ""},
                      RemoveCase{"every_occurrence", folder + ";A;c:\\OUTILS\\editeur\\;B;" + folder, "A;B"},
                      RemoveCase{"empties_dropped_anyway", ";;A;;B;;", "A;B"},
                      RemoveCase{"look_alikes_stay", "C:/Outils/Editeur; C:\\Outils\\Editeur;%X%",
                                 "C:/Outils/Editeur; C:\\Outils\\Editeur;%X%"},
                      RemoveCase{"order_and_blanks_kept", "Z; y ;A", "Z; y ;A"}),
    [](const auto& info) { return std::string(info.param.name); });

// program_folder takes the parent of an absolute path and keeps "/" for a file at the root. It
// gives nullopt for a bare name, for the root itself and for empty input.
TEST(ProgramFolder, IsTheExecutablesParent) {
  EXPECT_EQ(program_folder("/opt/pennaro/bin/pennaro"), "/opt/pennaro/bin");
  EXPECT_EQ(program_folder("/pennaro"), "/");
  EXPECT_EQ(program_folder("pennaro"), std::nullopt);
  EXPECT_EQ(program_folder("/"), std::nullopt);
  EXPECT_EQ(program_folder(""), std::nullopt);
}

}  // namespace
}  // namespace pennaro
