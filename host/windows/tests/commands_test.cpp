// The document, settings and wikilink commands and the HTML export's write over the Windows
// platform layer: wide paths, the system's error texts, the known folder, the native path rules.
#include "child_process.hpp"
#include "windows_test_support.hpp"

#include "html_export/export_files.hpp"
#include "html_export/inline_images.hpp"
#include "lib/dispatch.hpp"
#include "lib/json_text.hpp"
#include "platform/app_data_folder.hpp"
#include "platform/system_error.hpp"

#include <vector>

namespace pennaro {
namespace {

using namespace windows_testing;

// The outcome of one dispatched command: ok is the success flag, and json is the reply text,
// either a value or an error string.
struct Reply {
  bool ok;
  std::string json;
};

// Dispatches a command with JSON arguments. An unknown command is recorded as a test failure and
// comes back not ok with empty text.
Reply invoke(std::string_view command, std::string_view arguments = "{}") {
  std::optional<CommandReply> reply = dispatch_command(command, arguments);
  if (!reply) {
    ADD_FAILURE() << "command not handled: " << command;
    return {false, ""};
  }
  return {reply->ok, reply->json_text()};
}

// JSON arguments holding only a path, quoted through json_string so backslashes and non-ASCII
// letters are escaped.
std::string path_args(const std::string& path) { return "{\"path\":" + json_string(path) + "}"; }

// The file name mixes accented and CJK letters, so both the write and the read must go through
// wide paths. The content has a byte order mark, CRLF line ends and a supplementary character, and
// all of it must come back byte for byte.
TEST(DocumentCommands, ReadAndWriteUnderNonAsciiNames) {
  TempFolder folder;
  const std::string path = folder / "Id\u00e9es \u4e2d.md";
  const std::string content = "\xEF\xBB\xBF# Titre\r\n\r\n\u00e9t\u00e9 \U0001F600";
  Reply written = invoke("write_file", "{\"path\":" + json_string(path) + ",\"content\":" + json_string(content) + "}");
  EXPECT_TRUE(written.ok) << written.json;
  EXPECT_EQ(written.json, "null");
  EXPECT_EQ(read_bytes(path_of(path)), content);  // no conversion of line ends, the mark kept
  EXPECT_EQ(invoke("read_file", path_args(path)).json, json_string(content));
}

// Failures come back as the system's own message for the error code, ending with its number, in
// the form system_error_text produces.
TEST(DocumentCommands, FailuresAreTheSystemErrorTexts) {
  TempFolder folder;
  const std::string missing = folder / "absent.md";
  Reply read = invoke("read_file", path_args(missing));
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.json, json_string(system_error_text(ERROR_FILE_NOT_FOUND)));
  EXPECT_TRUE(read.json.ends_with(" (os error 2)\"")) << read.json;

  // Writing into a missing folder fails with path-not-found and must not create that folder on the
  // way.
  Reply in_missing_folder = invoke(
      "write_file", "{\"path\":" + json_string(folder / "absent\\x.md") + ",\"content\":\"x\"}");
  EXPECT_FALSE(in_missing_folder.ok);
  EXPECT_EQ(in_missing_folder.json, json_string(system_error_text(ERROR_PATH_NOT_FOUND)));
  EXPECT_FALSE(fs::exists(folder.path() / L"absent"));

  // Bytes that are not valid UTF-8 make read_file fail with a fixed message rather than a system
  // one.
  write_bytes(path_of(folder / "latin1.md"), "caf\xE9");
  EXPECT_EQ(invoke("read_file", path_args(folder / "latin1.md")).json,
            json_string("stream did not contain valid UTF-8"));
}

// The child's answer: the reply of initial_file in its own process.
const ChildAction initial_file_action(L"initial_file", [] { return invoke("initial_file").json; });

// Each case starts a child whose system command line is the quoted program followed by the case's
// arguments. initial_file looks only at the first argument and answers it as typed when it names
// an existing file. A folder, a missing first name, or a name split at unquoted blanks all give
// null.
TEST(DocumentCommands, InitialFileFromTheSystemCommandLine) {
  TempFolder folder;
  write_bytes(folder.path() / L"notes.md", "n");
  write_bytes(folder.path() / L"Plan final.md", "p");
  // A file whose name holds U+FFFD, so the unpaired-surrogate case finds an existing file once it
  // is converted.
  write_bytes(folder.path() / L"n\uFFFD.md", "r");
  fs::create_directories(folder.path() / L"dossier.md");
  // Built unit by unit because a lone high surrogate cannot appear in a wide string literal.
  const wchar_t unpaired[] = {L' ', L'n', 0xD800, L'.', L'm', L'd', 0};
  struct Case {
    const char* name;
    std::wstring arguments;
    std::string reply;
  };
  const Case cases[] = {
      {"relative_kept_as_typed", L" notes.md", json_string("notes.md")},
      {"none", L"", "null"},
      {"folder", L" dossier.md", "null"},
      {"missing_then_existing", L" absent.md notes.md", "null"},
      {"quoted_blanks", L" \"Plan final.md\"", json_string("Plan final.md")},
      {"unquoted_blanks_split", L" Plan final.md", "null"},
      {"forward_slashes", L" ./notes.md", json_string("./notes.md")},
      // The unpaired surrogate becomes U+FFFD, and that name is there.
      {"unpaired_surrogate", unpaired, json_string("n\uFFFD.md")},
  };
  // The program path is quoted the way the system passes it, and each case's arguments follow it
  // directly.
  const std::wstring program = L"\"" + this_program() + L"\"";
  std::vector<std::wstring> command_lines;
  for (const Case& c : cases) command_lines.push_back(program + c.arguments);
  // Children inherit the current directory. It is switched to the temporary folder so that
  // relative names resolve there, and it is restored afterwards.
  const fs::path old_current = fs::current_path();
  fs::current_path(folder.path());
  std::vector<std::string> answers = run_child_action(L"initial_file", command_lines);
  fs::current_path(old_current);
  // One answer comes back per command line, in the same order as the cases.
  ASSERT_EQ(answers.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i], cases[i].reply) << cases[i].name;
}

// The configuration file in the roaming folder of the prefix's user, set aside for each test.
class ConfigCommands : public ::testing::Test {
 protected:
  // Removes the program's folder under the roaming folder before and after each test, so every
  // test starts with no configuration file. Errors are ignored because the folder may not exist.
  void SetUp() override {
    ASSERT_TRUE(roaming_app_data_folder().has_value());
    folder_ = path_of(*roaming_app_data_folder()) / L"Pennaro";
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path file() const { return folder_ / L"config.json"; }

  fs::path folder_;
};

TEST_F(ConfigCommands, SavedInTheRoamingFolderOfANonAsciiProfile) {
  // The roaming folder comes from the known-folder lookup, and the expected path goes through a
  // profile whose name is not ASCII.
  EXPECT_EQ(text_of(file()), "C:\\users\\Zo\u00e9 Ng\u1ecdc\\AppData\\Roaming\\Pennaro\\config.json");
  Reply config = invoke("get_config");
  // A missing file reads as the defaults, with the reply's fields in this fixed order.
  EXPECT_TRUE(config.json.starts_with("{\"recent_files\":[],\"session_files\":[],\"theme\":\"clair\","));
  EXPECT_FALSE(fs::exists(file()));  // reading writes nothing
  EXPECT_EQ(invoke("set_theme", "{\"theme\":\"sombre\"}").json, "null");
  std::optional<std::string> text = read_bytes(file());
  ASSERT_TRUE(text.has_value());
  // The saved file is indented JSON with lone line feeds.
  EXPECT_NE(text->find("\n  \"theme\": \"sombre\",\n"), std::string::npos);
  EXPECT_EQ(text->find('\r'), std::string::npos);  // line feeds alone
  EXPECT_EQ(invoke("get_theme").json, "\"sombre\"");
}

// Recent paths are compared after normalising slash direction, doubled and trailing slashes, and
// the drive letter's case, but the case of the names still counts.
TEST_F(ConfigCommands, RecentFilesCompareByTheWindowsRules) {
  EXPECT_EQ(invoke("set_session", R"({"paths":["c:/Docs//A.md/","D:\\x.md","C:\\docs\\a.md"]})").json, "null");
  for (const char* path : {R"(C:\\docs\\a.md)", R"(D:\\x.md)", R"(c:/Docs//A.md/)"}) {
    EXPECT_EQ(invoke("push_recent", std::string("{\"path\":\"") + path + "\"}").json, "null");
  }
  // The list is newest first. "C:\\docs\\a.md" and "c:/Docs//A.md/" stay apart because the case of
  // their names differs.
  EXPECT_EQ(invoke("get_recents").json, R"(["c:/Docs//A.md/","D:\\x.md","C:\\docs\\a.md"])");
  // The same document by another spelling moves to the front; another case is another file.
  EXPECT_EQ(invoke("push_recent", R"({"path":"C:\\Docs\\A.md"})").json, "null");
  EXPECT_EQ(invoke("get_recents").json, R"(["C:\\Docs\\A.md","D:\\x.md","C:\\docs\\a.md"])");
  std::optional<std::string> text = read_bytes(file());
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("    \"C:\\\\Docs\\\\A.md\",\n"), std::string::npos);  // backslashes doubled
}

// Arguments for resolve_wikilink. current is sent as JSON null when it is absent.
std::string resolve_args(const std::optional<std::string>& current, const std::string& href) {
  return "{\"current\":" + (current ? json_string(*current) : std::string("null")) + ",\"href\":" +
         json_string(href) + "}";
}

// The expected reply: the resolved target, and whether a file (not a folder) exists there.
std::string resolved(const std::string& target, bool exists) {
  return "{\"target\":" + json_string(target) + ",\"exists\":" + (exists ? "true" : "false") + "}";
}

// The href gets ".md" appended unless it already ends with it in any case. It is joined to the
// current document's folder with a backslash and otherwise left as written, so forward slashes and
// ".." stay.
TEST(WikilinkCommands, TargetsByTheWindowsRules) {
  TempFolder folder;
  write_bytes(path_of(folder / "Id\u00e9es.md"), "x");
  fs::create_directories(folder.path() / L"Nom.md");
  fs::create_directories(folder.path() / L"sous");
  write_bytes(folder.path() / L"sous" / L"Nom.md", "x");
  const std::string base = folder.text();
  const std::string current = folder / "Plan.md";
  struct Case {
    std::optional<std::string> current;
    const char* href;
    std::string reply;
  };
  // A drive-absolute href stands alone, and a rooted one takes the current document's drive. With
  // no current document, a root, or a bare name, the process's current folder is the base, as the
  // expected base paths show.
  const Case cases[] = {
      {current, "Id\u00e9es", resolved(base + "\\Id\u00e9es.md", true)},
      {current, "Id\u00e9es.MD", resolved(base + "\\Id\u00e9es.MD", true)},  // names compare without case here
      {current, "Nom", resolved(base + "\\Nom.md", false)},                  // a folder is not a document
      {current, "sous\\Nom", resolved(base + "\\sous\\Nom.md", true)},
      {current, "sous/Nom", resolved(base + "\\sous/Nom.md", true)},
      {current, "..\\Nom", resolved(base + "\\..\\Nom.md", false)},
      {current, "E:\\Autre\\Nom", resolved("E:\\Autre\\Nom.md", false)},
      {std::string("D:\\Notes\\Plan.md"), "Id\u00e9es", resolved("D:\\Notes\\Id\u00e9es.md", false)},
      {std::string("c:/Docs//A.md/"), "B", resolved("c:/Docs\\B.md", false)},
      {std::string("D:\\Plan.md"), "\\Racine", resolved("D:\\Racine.md", false)},
      {std::string("C:\\"), "Id\u00e9es", resolved(base + "\\Id\u00e9es.md", true)},  // a root has no parent
      {std::nullopt, "Id\u00e9es", resolved(base + "\\Id\u00e9es.md", true)},
      {std::string("Plan.md"), "sous\\Nom", resolved(base + "\\sous\\Nom.md", true)},
  };
  // Cases without a usable parent fall back to the current directory, so it is set to the
  // temporary folder for the loop.
  const fs::path old_current = fs::current_path();
  fs::current_path(folder.path());
  for (const Case& c : cases) {
    EXPECT_EQ(invoke("resolve_wikilink", resolve_args(c.current, c.href)).json, c.reply)
        << c.current.value_or("null") << " " << c.href;
  }
  fs::current_path(old_current);
}

// Entries ending in .md in any case are listed without that suffix, and folders count too, as "z"
// shows. c.txt, x.markdown and the name ".md", which has nothing before the suffix, are left out.
TEST(WikilinkCommands, SiblingsListedFromTheFolder) {
  TempFolder folder;
  // Sorted by full Unicode lower case: "Éb" goes after "éa", which its bytes alone would not give.
  for (const wchar_t* name : {L"b.md", L"Zoo.md", L"\u00e9t\u00e9.md", L"c.txt", L".md", L"x.markdown", L"a.b.MD",
                              L"\u00c9b.md", L"\u00e9a.md"}) {
    write_bytes(folder.path() / name, "");
  }
  fs::create_directories(folder.path() / L"z.md");
  const std::string current = folder / "b.md";
  EXPECT_EQ(invoke("list_md_siblings", "{\"current\":" + json_string(current) + "}").json,
            json_string_array({"a.b", "b", "z", "Zoo", "\u00e9a", "\u00c9b", "\u00e9t\u00e9"}));
  // A current document in a missing folder gives an empty list, not an error.
  EXPECT_EQ(invoke("list_md_siblings", "{\"current\":" + json_string(folder / "absent\\b.md") + "}").json, "[]");
}

// nullopt means success, and an existing, longer file is truncated to the new content. A missing
// parent folder gives path-not-found and creates nothing. A folder as the target gives access
// denied.
TEST(HtmlExportWrite, WideNamesOverwriteAndSystemErrors) {
  TempFolder folder;
  const std::string path = folder / "Rapport \u00e9t\u00e9 \U0001F600.html";
  write_bytes(path_of(path), std::string(5000, 'x'));
  EXPECT_EQ(write_whole_file(path, "<!DOCTYPE html>\n\u00e9"), std::nullopt);
  EXPECT_EQ(read_bytes(path_of(path)), "<!DOCTYPE html>\n\u00e9");  // truncated, UTF-8 as given
  EXPECT_EQ(write_whole_file(folder / "absent\\page.html", "x"), system_error_text(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(folder.path() / L"absent"));
  EXPECT_EQ(write_whole_file(folder.text(), "x"), system_error_text(ERROR_ACCESS_DENIED));  // a folder
}

// Reads an expected output from the fixture folder named at build time. A missing fixture yields a
// marker text, so the comparison fails.
std::string html_fixture(const char* name) {
  return read_bytes(path_of(std::string(PENNARO_HTML_FIXTURES) + "\\" + name)).value_or("<missing fixture>");
}

TEST(HtmlExportCommand, WholePageToANonAsciiPathWithItsImage) {
  TempFolder folder;
  fs::create_directories(folder.path() / L"\u00e9t\u00e9");
  write_bytes(folder.path() / L"\u00e9t\u00e9" / L"logo.png", "PNG");
  const std::string path = folder / "\u00e9t\u00e9\\rapport.final.html";
  const std::string current = folder / "\u00e9t\u00e9\\note.md";
  write_bytes(path_of(path), std::string(3000, 'x'));  // replaced whole
  Reply reply = invoke("export_html", "{\"path\":" + json_string(path) +
                                          ",\"markdown\":\"# Titre\\n\\nx^2^ et H~2~O\\n\",\"current\":" +
                                          json_string(current) + ",\"inlineImages\":false,\"cssPath\":null}");
  EXPECT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "null");
  std::string expected = html_fixture("page_frame.html");
  // 12 is the length of "{stylesheet}", which is replaced by the built-in stylesheet because
  // cssPath is null.
  expected.replace(expected.find("{stylesheet}"), 12, html_fixture("builtin.css"));
  EXPECT_EQ(read_bytes(path_of(path)), expected);

  // The image beside the document, found through the Windows rules.
  reply = invoke("export_html", "{\"path\":" + json_string(path) + ",\"markdown\":\"![logo](logo.png)\",\"current\":" +
                                    json_string(current) + ",\"inlineImages\":true,\"cssPath\":null}");
  EXPECT_EQ(reply.json, "null");
  // With inlineImages set, logo.png is looked up beside the current document and embedded as a
  // base64 data URI inside the img tag.
  EXPECT_NE(read_bytes(path_of(path)).value_or("").find("<img src=\"data:image/png;base64,UE5H\" alt=\"logo\" />"),
            std::string::npos);

  // A missing target folder fails with the system's path-not-found text, as a direct write does.
  reply = invoke("export_html", "{\"path\":" + json_string(folder / "absent\\page.html") +
                                    ",\"markdown\":\"x\",\"current\":null,\"inlineImages\":false,\"cssPath\":null}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, json_string(system_error_text(ERROR_PATH_NOT_FOUND)));
}

TEST(HtmlExportImages, ReadThroughWidePathsJoinedByTheWindowsRules) {
  TempFolder folder;
  fs::create_directories(folder.path() / L"images \u00e9t\u00e9");
  write_bytes(folder.path() / L"images \u00e9t\u00e9" / L"logo.PNG", "PNG");
  const std::optional<std::string> image_folder = folder.text();
  EXPECT_EQ(inline_images("![a](images \u00e9t\u00e9\\logo.PNG)", image_folder), "![a](data:image/png;base64,UE5H)");
  EXPECT_EQ(inline_images("![a](images \u00e9t\u00e9/logo.PNG)", image_folder), "![a](data:image/png;base64,UE5H)");
  const std::string absolute = folder / "images \u00e9t\u00e9\\logo.PNG";
  EXPECT_EQ(inline_images("![a](" + absolute + ")", std::string("D:\\Ailleurs")), "![a](data:image/png;base64,UE5H)");
  EXPECT_EQ(inline_images("![a](file://" + absolute + ")", std::nullopt), "![a](data:image/png;base64,UE5H)");
  EXPECT_EQ(inline_images("![a](absent.png)", image_folder), "![a](absent.png)");
}

}  // namespace
}  // namespace pennaro
