// The platform layer's Windows paths, run under Wine: UTF-16 conversions, the command line,
// the known folder, files and folders, the executable's path, error texts and the registry.
#include "child_process.hpp"
#include "windows_test_support.hpp"

#include "platform/app_data_folder.hpp"
#include "platform/command_line.hpp"
#include "platform/executable_path.hpp"
#include "platform/file_system.hpp"
#include "platform/fonts.hpp"
#include "platform/path_rules.hpp"
#include "platform/system_error.hpp"
#include "platform/user_registry.hpp"

#include <chrono>

namespace pennaro {
namespace {

using namespace windows_testing;
using namespace std::string_literals;

// The three UTF-8 bytes of U+FFFD, which the expectations below put in place of each unit or byte
// that cannot be carried over.
const std::string replacement = "\xEF\xBF\xBD";

TEST(WideText, RoundTripsEveryPlaneAndReplacesUnpairedSurrogates) {
  // The same text as UTF-16 and UTF-8, mixing two- and three-byte characters with an emoji outside
  // the basic plane, which needs a surrogate pair in UTF-16 and four bytes in UTF-8, so both
  // directions must handle pairs.
  const std::wstring wide = L"Id\u00e9es \u00e0 na\u00efve \U0001F600 \u4e2d";
  const std::string text = "Id\u00e9es \u00e0 na\u00efve \U0001F600 \u4e2d";
  EXPECT_EQ(utf8_from_wide(wide), text);
  EXPECT_EQ(wide_from_utf8(text), wide);
  EXPECT_EQ(utf8_from_wide(L""), "");
  EXPECT_EQ(wide_from_utf8(""), L"");

  // Each array ends with 0 so it converts as a C string; 0xD83D is a high surrogate with no low
  // one after it, 0xDE00 a low one with none before, and at_end cuts a high surrogate off at the
  // terminator; each lone unit becomes one replacement while its neighbours survive.
  const wchar_t lone_high[] = {L'a', 0xD83D, L'b', 0};
  const wchar_t lone_low[] = {0xDE00, L'c', 0};
  const wchar_t at_end[] = {L'd', 0xD83D, 0};
  EXPECT_EQ(utf8_from_wide(lone_high), "a" + replacement + "b");
  EXPECT_EQ(utf8_from_wide(lone_low), replacement + "c");
  EXPECT_EQ(utf8_from_wide(at_end), "d" + replacement);
  // Bytes that are not UTF-8 become U+FFFD on the way in.
  EXPECT_EQ(utf8_from_wide(wide_from_utf8("x\xFFy")), "x" + replacement + "y");
}

// The child's answer: its first argument as the platform layer gives it, or "<none>".
const ChildAction first_argument_action(L"first_argument", [] {
  std::optional<std::string> first = first_command_line_argument();
  return first ? "[" + *first + "]" : "<none>"s;
});

TEST(CommandLine, FirstArgumentFollowsTheSystemRules) {
  // One command line per case: the text after the quoted program path and the answer the child
  // must print for it.
  struct Case {
    const char* name;
    std::wstring arguments;  // after the program's own quoted path
    std::string first;
  };
  const wchar_t unpaired[] = {L'n', 0xD800, L'.', L'm', L'd', 0};
  // The cases follow the system's parsing. Two backslashes before a quote give one backslash and
  // the quote still closes, so "backslashes_before_quote" yields C:\Docs\. A backslash-escaped
  // quote is literal. A doubled quote inside quotes gives one quote. Blanks and tabs outside
  // quotes end the argument.
  const Case cases[] = {
      {"none", L"", "<none>"},
      {"plain", L" notes.md", "[notes.md]"},
      {"blanks_quoted", L" \"Mes documents\\Plan final.md\" second.md", "[Mes documents\\Plan final.md]"},
      {"unquoted_blanks_split", L" Mes documents.md", "[Mes]"},
      {"escaped_quote", L" \"dit \\\"oui\\\".md\"", "[dit \"oui\".md]"},
      {"doubled_quote_inside", L" \"a\"\"b\"", "[a\"b]"},
      {"backslashes_before_quote", L" \"C:\\Docs\\\\\"", "[C:\\Docs\\]"},
      {"tabs_separate", L"\t\tId\u00e9es.md\tx", "[Id\u00e9es.md]"},
      {"empty_quoted", L" \"\" x", "[]"},
      {"unpaired_surrogate", L" "s + unpaired, "[n" + replacement + ".md]"},
  };
  // Every case starts with this program's path in quotes, so the child takes it as argument zero
  // and the case text supplies the rest.
  const std::wstring program = L"\"" + this_program() + L"\"";
  std::vector<std::wstring> command_lines;
  for (const Case& c : cases) command_lines.push_back(program + c.arguments);
  // The program's own path may hold blanks and quotes too.
  command_lines.push_back(L"\"C:\\Program Files\\P.exe\" \"x y\"");
  // The test expects one answer per command line, in order, so each answer's index matches its
  // case and the extra line appended last is checked on its own.
  std::vector<std::string> answers = run_child_action(L"first_argument", command_lines);
  ASSERT_EQ(answers.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i], cases[i].first) << cases[i].name;
  EXPECT_EQ(answers.back(), "[x y]");

  // set_command_line serves POSIX; here the system's own line is read all the same.
  const std::optional<std::string> before = first_command_line_argument();
  // Two copies of one argument; on Windows, set_command_line must not change what
  // first_command_line_argument reads, so the answer must equal the one taken before the call.
  char argument[] = "ignored";
  char* argv[] = {argument, argument};
  set_command_line(2, argv);
  EXPECT_EQ(first_command_line_argument(), before);
}

TEST(KnownFolder, RoamingFolderUnderANonAsciiProfile) {
  std::optional<std::string> folder = roaming_app_data_folder();
  ASSERT_TRUE(folder.has_value());
  // _wgetenv gives the variable as UTF-16, so the non-ASCII user name is compared after
  // conversion, and the same name must appear inside the known folder's path.
  const wchar_t* user = _wgetenv(L"USERNAME");
  ASSERT_NE(user, nullptr);
  const std::string name = utf8_from_wide(user);
  EXPECT_EQ(name, "Zo\u00e9 Ng\u1ecdc");  // the prefix was made for this user
  EXPECT_EQ(*folder, "C:\\users\\" + name + "\\AppData\\Roaming");
  // The known folder must also agree with the APPDATA environment variable, not only with the path
  // built from the user name.
  const wchar_t* app_data = _wgetenv(L"APPDATA");
  ASSERT_NE(app_data, nullptr);
  EXPECT_EQ(*folder, utf8_from_wide(app_data));
  EXPECT_TRUE(fs::is_directory(path_of(*folder)));
}

TEST(Files, ReadAndWriteUnderNonAsciiNames) {
  TempFolder folder;
  // The / operator of TempFolder joins a UTF-8 name to the folder, so the platform functions
  // receive a name with an accent and a character outside the basic plane.
  const std::string path = folder / "Id\u00e9es \U0001F600.md";
  // The content holds a CRLF and a UTF-8 byte order mark in mid-text, so the round trip proves
  // bytes go out and come back with no line-ending or encoding change; 0 means success.
  EXPECT_EQ(write_file_keeping_old_on_failure(path, "# Plan\r\n\xEF\xBB\xBFx"), 0);
  FileContent read = read_whole_file(path);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.bytes, "# Plan\r\n\xEF\xBB\xBFx");
  EXPECT_TRUE(is_existing_regular_file(path));

  // Rewritten through a temporary: shorter content, nothing left beside it.
  EXPECT_EQ(write_file_keeping_old_on_failure(path, "court"), 0);
  EXPECT_EQ(read_bytes(path_of(path)), "court");
  // One entry in the folder after the rewrite means no temporary was left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

  // Replacing with empty content must still succeed and leave a zero-length file that reads back
  // with error 0.
  EXPECT_EQ(replace_file(path, ""), 0);
  EXPECT_EQ(read_whole_file(path).bytes, "");
  EXPECT_EQ(read_whole_file(path).error, 0);

  // Relative paths are taken from the current folder, with either separator.
  const fs::path old_current = fs::current_path();
  // The current folder is shared by the whole process, so it is changed only for this block and
  // put back at its end.
  fs::current_path(folder.path());
  EXPECT_EQ(current_folder(), folder.text());
  fs::create_directories(folder.path() / L"sous");
  // The write uses a forward slash, the read a backslash and the check a leading .\, so all three
  // forms must reach the same file under sous.
  EXPECT_EQ(write_file_keeping_old_on_failure("sous/Nom.md", "n"), 0);
  EXPECT_EQ(read_whole_file("sous\\Nom.md").bytes, "n");
  EXPECT_TRUE(is_existing_regular_file(".\\sous\\Nom.md"));
  fs::current_path(old_current);
}

TEST(Files, FileWithAnotherHardLinkIsWrittenInPlace) {
  TempFolder folder;
  const std::string path = folder / "lecture.md";
  write_bytes(path_of(path), "old");
  // A rename would part the two names; written in place, both see the new text.
  const std::string other = folder / "autre nom.md";
  // The second name is a hard link to the same file; writing through the first name must change
  // the data both names share.
  ASSERT_TRUE(CreateHardLinkW(path_of(other).c_str(), path_of(path).c_str(), nullptr));
  EXPECT_EQ(write_file_keeping_old_on_failure(path, "both"), 0);
  EXPECT_EQ(read_bytes(path_of(other)), "both");
}

TEST(Files, SymbolicLinkIsWrittenThroughAndStaysALink) {
  TempFolder folder;
  const std::string target = folder / "cible.md";
  const std::string link = folder / "lien.md";
  write_bytes(path_of(target), "old");
  // Wine makes links it does not follow everywhere; the case needs a system that does.
  if (!CreateSymbolicLinkW(path_of(link).c_str(), path_of(target).c_str(), 0) || !fs::is_symlink(path_of(link)) ||
      read_bytes(path_of(link)) != "old") {
    GTEST_SKIP() << "no symbolic links followed here";
  }
  // Writing through the link must update the target and keep the link itself; exactly two entries,
  // target and link, show no temporary remains.
  EXPECT_EQ(write_file_keeping_old_on_failure(link, "new"), 0);
  EXPECT_EQ(read_bytes(path_of(target)), "new");
  EXPECT_TRUE(fs::is_symlink(path_of(link)));
  EXPECT_EQ(read_whole_file(link).bytes, "new");
  EXPECT_TRUE(is_existing_regular_file(link));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(Files, FailuresCarryTheSystemErrorNumbers) {
  TempFolder folder;
  // A missing file and a missing folder on the way give different numbers, ERROR_FILE_NOT_FOUND
  // and ERROR_PATH_NOT_FOUND, and each must come through unchanged.
  EXPECT_EQ(read_whole_file(folder / "absent.md").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(read_whole_file(folder / "absent\\x.md").error, ERROR_PATH_NOT_FOUND);
  EXPECT_NE(read_whole_file(folder.text()).error, 0);  // a folder is not a document
  // Writing into a missing folder fails with the same number as reading from it.
  EXPECT_EQ(write_file_keeping_old_on_failure(folder / "absent\\x.md", "x"), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(fs::exists(folder.path() / L"absent"));  // missing folders are not created
  EXPECT_NE(replace_file(folder / "absent\\x.md", "x"), 0);
  EXPECT_FALSE(is_existing_regular_file(folder.text()));
  EXPECT_FALSE(is_existing_regular_file(folder / "absent.md"));
  EXPECT_FALSE(is_existing_regular_file(""));
  // Devices are neither read nor written.
  EXPECT_EQ(read_whole_file("NUL").error, kNotRegularFile);
  EXPECT_EQ(write_file_keeping_old_on_failure("NUL", "x"), kNotRegularFile);
}

TEST(Files, FoldersAreCreatedWithTheirParents) {
  TempFolder folder;
  // The path mixes a backslash, an accented name and a forward slash, and needs three levels made
  // at once.
  const std::string deep = folder / "a\\b\u00e9/c";
  EXPECT_EQ(create_folders(deep), 0);
  EXPECT_TRUE(fs::is_directory(path_of(deep)));
  EXPECT_EQ(create_folders(deep), 0);  // already there
  const std::string file = folder / "fichier";
  write_bytes(path_of(file), "x");
  // No folder can be made under an existing file, so a non-zero result is expected.
  EXPECT_NE(create_folders(file + "\\sous"), 0);
}

TEST(Files, ListingGivesTextNamesAndSkipsTheOthers) {
  TempFolder folder;
  // ".md" is a name that starts with a dot; the folder "z.md" shows that folders are listed
  // alongside files.
  for (const wchar_t* name : {L"b.md", L"A.md", L"\u00e9t\u00e9.md", L".md"}) write_bytes(folder.path() / name, "");
  fs::create_directories(folder.path() / L"z.md");
  // 0xDC00 is a low surrogate with no high one before it, so this name has no UTF-8 form.
  const wchar_t unpaired[] = {L'x', 0xDC00, L'.', L'm', L'd', 0};
  HANDLE odd = CreateFileW((folder.path().native() + L"\\" + unpaired).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Wine cannot store such a name; Windows can, and the listing must leave it out.
  if (odd != INVALID_HANDLE_VALUE) CloseHandle(odd);
  std::optional<std::vector<std::string>> names = list_folder_names(folder.text());
  ASSERT_TRUE(names.has_value());
  // The listing order is not assumed; after a byte-wise sort the accented name comes last because
  // its first UTF-8 byte, 0xC3, is above 'z', 0x7A.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".md", "A.md", "b.md", "z.md", "\u00e9t\u00e9.md"}));
  // A trailing separator on the folder must give the same list.
  EXPECT_EQ(list_folder_names(folder.text() + "\\"), names.has_value() ? list_folder_names(folder.text()) : names);
  // A missing folder and a plain file both give no list at all, not an empty one.
  EXPECT_FALSE(list_folder_names(folder / "absent").has_value());
  EXPECT_FALSE(list_folder_names(folder / "b.md").has_value());
}

TEST(ExecutablePath, IsThisProgram) {
  ExecutablePath path = executable_path();
  EXPECT_EQ(path.error, 0);
  // The path must equal this program's path converted to UTF-8 and end with the executable's name
  // after a backslash.
  EXPECT_EQ(path.path, utf8_from_wide(this_program()));
  EXPECT_TRUE(path.path.ends_with("\\platform_tests.exe")) << path.path;
}

TEST(SystemError, MessageThenTheNumber) {
  // Each text is the system message followed by " (os error N)"; the message part must be
  // non-empty and carry no line break or trailing blank.
  for (int error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BAD_FILE_TYPE}) {
    std::string text = system_error_text(error);
    std::string tail = " (os error " + std::to_string(error) + ")";
    ASSERT_TRUE(text.ends_with(tail)) << text;
    std::string message = text.substr(0, text.size() - tail.size());
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), ' ');
  }
  // last_system_error_text reads the thread's last error, so after SetLastError it must give the
  // same text as asking for that number directly.
  SetLastError(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(last_system_error_text(), system_error_text(ERROR_PATH_NOT_FOUND));
  // 0x7FFF0001 is 2147418113 in decimal; the tail must print it as that unsigned number.
  EXPECT_TRUE(system_error_text(0x7FFF0001).ends_with(" (os error 2147418113)"));
}

TEST(NativePathRules, AreTheWindowsRules) {
  EXPECT_EQ(native_separator, '\\');
  EXPECT_TRUE(same_path("C:\\Docs\\A.md", "c:/Docs//A.md/"));
  EXPECT_FALSE(same_path("C:\\Docs\\A.md", "C:\\docs\\a.md"));
  // join_path puts one backslash between parts, keeps .. as written, lets a second path with a
  // drive replace the first, and joins a second path that starts with a backslash to the first
  // one's drive root.
  EXPECT_EQ(join_path("D:\\Notes", "sous\\Nom.md"), "D:\\Notes\\sous\\Nom.md");
  EXPECT_EQ(join_path("D:\\Notes\\", "..\\Nom.md"), "D:\\Notes\\..\\Nom.md");
  EXPECT_EQ(join_path("D:\\Notes", "E:\\Autre\\Nom.md"), "E:\\Autre\\Nom.md");
  EXPECT_EQ(join_path("D:\\Notes", "\\Nom.md"), "D:\\Nom.md");
  // parent_path drops the last name and any trailing or doubled separators before it; a bare name
  // has the empty parent, and a drive root has none.
  EXPECT_EQ(parent_path("c:/Docs//A.md/"), "c:/Docs");
  EXPECT_EQ(parent_path("D:\\Notes\\Plan.md"), "D:\\Notes");
  EXPECT_EQ(parent_path("Plan.md"), "");
  EXPECT_EQ(parent_path("C:\\"), std::nullopt);
}

TEST(Fonts, TheSystemFontFolder) {
  // Each style maps to a fixed file in the Windows font folder.
  EXPECT_EQ(system_font_file(FontStyle::regular), FontFace("C:\\Windows\\Fonts\\arial.ttf"));
  EXPECT_EQ(system_font_file(FontStyle::bold_italic), FontFace("C:\\Windows\\Fonts\\arialbi.ttf"));
  EXPECT_EQ(system_font_file(FontStyle::mono), FontFace("C:\\Windows\\Fonts\\consola.ttf"));
  // A face the caller cannot use is not offered, and no other style stands in.
  EXPECT_EQ(system_font_file(FontStyle::mono, [](const FontFace&) { return false; }), std::nullopt);
  // At least one regular face must cover U+4E2D.
  EXPECT_FALSE(faces_covering(FontStyle::regular, U'\u4E2D', 8).empty());
}

}  // namespace
}  // namespace pennaro
