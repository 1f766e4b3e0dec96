/*
 * Runs the settings commands through dispatch_command while ConfigHome points the configuration at
 * a temporary folder. Each test checks both the JSON reply and the exact bytes of the
 * configuration file. Together they establish that reads never create the file, and that each save
 * writes the whole record in default_file_text's layout. A save drops unknown keys and falls back
 * to defaults when the stored text does not parse, and the tested argument failures leave the file
 * untouched. Failures come back as JSON strings naming the argument, the command and the parser's
 * reason.
 */
#include "lib/config_store.hpp"
#include "lib/config_text.hpp"
#include "lib/json_text.hpp"
#include "test_support.hpp"

namespace pennaro {
namespace {

using namespace testing_support;

// Builds a JSON array by plain concatenation without escaping, so callers pass only paths free of
// quotes and backslashes, e.g. {"a","b"} gives ["a","b"].
std::string json_list(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) out += (i ? ",\"" : "\"") + paths[i] + "\"";
  return out + "]";
}

// The command match is exact: changed case, a trailing space, an unknown name and the empty name
// all yield no reply.
TEST(SettingsCommands, AllSeventeenCommandsAreKnown) {
  for (const char* name : {"read_file", "write_file", "initial_file", "push_recent", "get_recents", "clear_recents",
                           "get_session", "set_session", "get_theme", "set_theme", "set_prefs", "get_config",
                           "get_outline_collapsed", "set_outline_collapsed", "set_window_geometry",
                           "resolve_wikilink", "list_md_siblings"}) {
    // This checks only that the name is recognised, not that "{}" satisfies the command's
    // arguments.
    EXPECT_TRUE(dispatch_command(name, "{}").has_value()) << name;
  }
  for (const char* name : {"Read_File", "read_file ", "open_file", ""}) {
    EXPECT_FALSE(dispatch_command(name, "{}").has_value()) << name;
  }
}

// With no file present, get_config answers with the defaults in compact form and does not create
// the file. The first set_theme then writes the full record.
TEST(SettingsCommands, GetConfigWithoutFileThenSetTheme) {
  ConfigHome home;
  Reply reply = invoke("get_config");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, default_compact_text);
  EXPECT_FALSE(home.read().has_value());

  EXPECT_EQ(invoke("set_theme", R"({"theme":"sombre"})").json, "null");
  EXPECT_EQ(home.read(), replacing(default_file_text, "\"clair\"", "\"sombre\""));
  EXPECT_EQ(invoke("get_theme").json, R"("sombre")");
  EXPECT_EQ(invoke("get_config").json, replacing(default_compact_text, "\"clair\"", "\"sombre\""));
}

// A file carrying an unknown key still loads its known fields, here the theme "zen". The next save
// rewrites every field and drops "unknown".
TEST(SettingsCommands, SaveReplacesDamagedFileAndDropsUnknownKeys) {
  ConfigHome home;
  home.write(R"({"theme":"zen","unknown":[1,2]})");
  EXPECT_EQ(invoke("get_theme").json, R"("zen")");
  // Large negative window coordinates are accepted and stored as given.
  invoke("set_window_geometry", R"({"w":1280,"h":820,"x":-1920,"y":-32000})");
  std::string expected = replacing(default_file_text, "\"clair\"", "\"zen\"");
  expected = replacing(expected, "\"window_w\": 0", "\"window_w\": 1280");
  expected = replacing(expected, "\"window_h\": 0", "\"window_h\": 820");
  expected = replacing(expected, "\"window_x\": 0", "\"window_x\": -1920");
  expected = replacing(expected, "\"window_y\": 0", "\"window_y\": -32000");
  EXPECT_EQ(home.read(), expected);

  home.write(R"({"theme":"zen",})");  // damaged: defaults plus the one change
  // An empty theme is accepted and stored as "".
  invoke("set_theme", R"({"theme":""})");
  EXPECT_EQ(home.read(), replacing(default_file_text, "\"clair\"", "\"\""));
}

// The first call creates the file, so "before" holds real text. Each refused set must fail and
// leave it byte-identical: a negative size, a fraction, even "1280.0", 4294967296 (one past the
// 32-bit range), or a missing "y".
TEST(SettingsCommands, RefusedGeometryLeavesTheFileUntouched) {
  ConfigHome home;
  invoke("set_window_geometry", R"({"w":1,"h":2,"x":3,"y":4})");
  const std::optional<std::string> before = home.read();
  for (const char* arguments : {R"({"w":-1,"h":820,"x":0,"y":0})", R"({"w":1280.5,"h":820,"x":0,"y":0})",
                                R"({"w":1280.0,"h":820,"x":0,"y":0})", R"({"w":4294967296,"h":820,"x":0,"y":0})",
                                R"({"w":1280,"h":820,"x":0})"}) {
    Reply reply = invoke("set_window_geometry", arguments);
    EXPECT_FALSE(reply.ok) << arguments;
    EXPECT_EQ(home.read(), before) << arguments;
  }
}

// The fifteen-entry limit is applied only when pushing, so a longer list saved directly comes back
// whole.
TEST(SettingsCommands, PushRecentMovesToFrontAndKeepsFifteen) {
  ConfigHome home;
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back("/n/" + std::to_string(i) + ".md");
  Config config;
  config.recent_files = twenty;
  save_config(config);
  // A hand-made long list is returned whole until the next push.
  EXPECT_EQ(invoke("get_recents").json, json_list(twenty));

  invoke("push_recent", R"({"path":"/n/new.md"})");
  std::vector<std::string> expected = {"/n/new.md"};
  // One new entry plus the first fourteen old ones gives fifteen; the last six are dropped.
  expected.insert(expected.end(), twenty.begin(), twenty.begin() + 14);
  EXPECT_EQ(invoke("get_recents").json, json_list(expected));

  // Already present (written differently): moves to the front, the length stays.
  invoke("push_recent", R"({"path":"/n//5.md/"})");
  // The stored text is the pushed spelling "/n//5.md/", not the old "/n/5.md".
  std::vector<std::string> moved = {"/n//5.md/", "/n/new.md"};
  // i runs over 0 to 13 and skips 5, adding 13 entries; with the two in front, the list is 15
  // long.
  for (int i = 0; i < 14; ++i) {
    if (i != 5) moved.push_back("/n/" + std::to_string(i) + ".md");
  }
  EXPECT_EQ(invoke("get_recents").json, json_list(moved));

  // An empty path is pushed like any other, and the oldest entry falls off to keep 15.
  invoke("push_recent", R"({"path":""})");
  EXPECT_EQ(load_config().recent_files.front(), "");
  EXPECT_EQ(load_config().recent_files.size(), 15u);

  // Clearing leaves the file equal to the defaults, since nothing else was changed.
  invoke("clear_recents");
  EXPECT_EQ(invoke("get_recents").json, "[]");
  EXPECT_EQ(home.read(), default_file_text);
}

// The session is stored verbatim, duplicates and empty strings included. One non-string element
// rejects the whole call, and the old session stays.
TEST(SettingsCommands, SessionKeptExactly) {
  ConfigHome home;
  invoke("set_session", R"({"paths":["a.md","a.md",""]})");
  EXPECT_EQ(invoke("get_session").json, R"(["a.md","a.md",""])");
  EXPECT_FALSE(invoke("set_session", R"({"paths":["a.md",1]})").ok);
  EXPECT_EQ(invoke("get_session").json, R"(["a.md","a.md",""])");
}

// Every preference, each with a non-default value. The JSON text "C:\\style.css" decodes to
// C:\style.css.
const char* const full_prefs =
    R"({"editor_width":900,"autosave_interval_s":0,"slide_separator":"h1","reading_wpm":250,)"
    R"("date_format":"DD/MM/YYYY","datetime_format":"DD/MM/YYYY HH:mm","auto_close_pairs":false,)"
    R"("pdf_author":"Léa","html_inline_images":false,"html_css_path":"C:\\style.css"})";

// The object form sets every preference, and the theme, which is not a preference, survives. The
// array form takes the same ten fields by position, in full_prefs' order. The values here are the
// defaults except width 0, so the expected record is a default Config with theme "nuit" and width
// 0.
TEST(SettingsCommands, SetPrefsObjectAndArrayForms) {
  ConfigHome home;
  invoke("set_theme", R"({"theme":"nuit"})");
  ASSERT_EQ(invoke("set_prefs", std::string(R"({"prefs":)") + full_prefs + "}").json, "null");
  Config expected;
  expected.theme = "nuit";
  expected.editor_width = 900;
  expected.autosave_interval_s = 0;
  expected.slide_separator = "h1";
  expected.reading_wpm = 250;
  expected.date_format = "DD/MM/YYYY";
  expected.datetime_format = "DD/MM/YYYY HH:mm";
  expected.auto_close_pairs = false;
  expected.pdf_author = "Léa";
  expected.html_inline_images = false;
  expected.html_css_path = "C:\\style.css";
  EXPECT_EQ(load_config(), expected);

  ASSERT_EQ(invoke("set_prefs", R"({"prefs":[0,30,"hr",200,"YYYY-MM-DD","YYYY-MM-DD HH:mm:ss",true,"",true,null]})").json,
            "null");
  Config from_array;
  from_array.theme = "nuit";
  from_array.editor_width = 0;
  EXPECT_EQ(load_config(), from_array);
}

// Three ways to clear the stylesheet: an empty string, null, or leaving the key out. The stray
// "other" key is ignored. Each round sets the path first so that the clearing is observable.
TEST(SettingsCommands, SetPrefsStylesheetNoneForms) {
  ConfigHome home;
  std::string with_css = std::string(R"({"prefs":)") + full_prefs + "}";
  for (const std::string& replacement : {std::string(R"("html_css_path":"")"), std::string(R"("html_css_path":null)"),
                                         std::string(R"("other":1)")}) {
    invoke("set_prefs", with_css);
    ASSERT_TRUE(load_config().html_css_path.has_value());
    invoke("set_prefs", replacing(with_css, R"("html_css_path":"C:\\style.css")", replacement));
    EXPECT_FALSE(load_config().html_css_path.has_value()) << replacement;
  }
}

// name becomes the test name through case_name; reason is the text expected after the fixed
// message prefix.
struct PrefsFailure {
  const char* name;
  std::string prefs;
  std::string reason;
};

// A std::string copy, so replacing can build variants from it.
const std::string prefs_object = full_prefs;

// Reading stops at the first problem. A missing field is reported as the first absent one in field
// order, so reading_wpm comes before pdf_author. A wrong type found while reading wins over a
// missing field. Integers outside the 32-bit unsigned range are invalid values, while fractions
// are invalid types. Arrays must have exactly ten elements, and the tenth must be a string or
// null.
const PrefsFailure prefs_failures[] = {
    {"missing width", replacing(prefs_object, R"("editor_width":900,)", ""), "missing field `editor_width`"},
    {"first missing in field order", replacing(replacing(prefs_object, R"("pdf_author":"Léa",)", ""),
                                               R"("reading_wpm":250,)", ""),
     "missing field `reading_wpm`"},
    {"wrong type before missing", replacing(replacing(prefs_object, R"("editor_width":900,)", ""),
                                            R"("auto_close_pairs":false)", R"("auto_close_pairs":"no")"),
     "invalid type: string \"no\", expected a boolean"},
    {"negative width", replacing(prefs_object, "900", "-1"), "invalid value: integer `-1`, expected u32"},
    {"width past u32", replacing(prefs_object, "900", "4294967296"),
     "invalid value: integer `4294967296`, expected u32"},
    {"fractional width", replacing(prefs_object, "900", "900.5"),
     "invalid type: floating point `900.5`, expected u32"},
    {"number for text", replacing(prefs_object, R"("h1")", "1"), "invalid type: integer `1`, expected a string"},
    {"number for stylesheet", replacing(prefs_object, R"("C:\\style.css")", "5"),
     "invalid type: integer `5`, expected a string"},
    {"nine elements", R"([0,30,"hr",200,"d","dt",true,"",true])",
     "invalid length 9, expected struct Prefs with 10 elements"},
    {"eleven elements", R"([0,30,"hr",200,"d","dt",true,"",true,null,1])",
     "invalid length 11, expected fewer elements in array"},
    {"wrong element", R"([0,30,"hr",200,"d","dt",true,"",true,false])",
     "invalid type: boolean `false`, expected a string"},
    {"string", R"("prefs")", "invalid type: string \"prefs\", expected struct Prefs"},
    {"null", "null", "invalid type: null, expected struct Prefs"},
    {"number", "3", "invalid type: integer `3`, expected struct Prefs"},
};

class SetPrefsFailure : public testing::TestWithParam<PrefsFailure> {};

// Setting the theme first makes the file exist, so "unchanged" is checked against real bytes.
TEST_P(SetPrefsFailure, IsAnArgumentFailureAndLeavesTheFileUntouched) {
  ConfigHome home;
  invoke("set_theme", R"({"theme":"nuit"})");
  const std::optional<std::string> before = home.read();
  Reply reply = invoke("set_prefs", R"({"prefs":)" + GetParam().prefs + "}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, json_string("invalid args `prefs` for command `set_prefs`: " + GetParam().reason));
  EXPECT_EQ(home.read(), before);
}

// case_name turns each row's name into a test name by replacing every non-alphanumeric character
// with '_'.
INSTANTIATE_TEST_SUITE_P(SettingsCommands, SetPrefsFailure, testing::ValuesIn(prefs_failures), case_name);

// A missing prefs key has its own wording and creates no file.
TEST(SettingsCommands, SetPrefsWithoutPrefs) {
  ConfigHome home;
  EXPECT_EQ(invoke("set_prefs", "{}").json,
            R"("invalid args `prefs` for command `set_prefs`: command set_prefs missing required key prefs")");
  EXPECT_FALSE(home.read().has_value());
}

// The key is the exact text of the current path: "c:\a.md" finds nothing, even though Windows
// rules would call it the same file. The list is stored as given, duplicates kept, and a new list
// replaces the old. An empty list removes the entry, bringing the file back to the defaults.
TEST(SettingsCommands, OutlineCollapsedByExactKey) {
  ConfigHome home;
  EXPECT_EQ(invoke("set_outline_collapsed", R"({"current":"C:\\a.md","collapsed":["2Intro","2Intro","3B"]})").json,
            "null");
  EXPECT_EQ(invoke("get_outline_collapsed", R"({"current":"C:\\a.md"})").json, R"(["2Intro","2Intro","3B"])");
  EXPECT_EQ(invoke("get_outline_collapsed", R"({"current":"c:\\a.md"})").json, "[]");

  invoke("set_outline_collapsed", R"({"current":"C:\\a.md","collapsed":["1X"]})");
  EXPECT_EQ(invoke("get_outline_collapsed", R"({"current":"C:\\a.md"})").json, R"(["1X"])");

  invoke("set_outline_collapsed", R"({"current":"C:\\a.md","collapsed":[]})");
  EXPECT_EQ(invoke("get_outline_collapsed", R"({"current":"C:\\a.md"})").json, "[]");
  EXPECT_EQ(home.read(), default_file_text);
}

// An empty, null or absent current document makes set a no-op that still answers null, and makes
// get answer []. The unparsable file keeps its text and its modification time, so it is neither
// read into a save nor rewritten.
TEST(SettingsCommands, OutlineWithoutDocumentTouchesNothing) {
  ConfigHome home;
  home.write("not json");
  fs::file_time_type written = fs::last_write_time(home.file());
  EXPECT_EQ(invoke("set_outline_collapsed", R"({"current":"","collapsed":["x"]})").json, "null");
  EXPECT_EQ(invoke("set_outline_collapsed", R"({"current":null,"collapsed":["x"]})").json, "null");
  EXPECT_EQ(invoke("set_outline_collapsed", R"({"collapsed":["x"]})").json, "null");
  EXPECT_EQ(invoke("get_outline_collapsed", R"({"current":""})").json, "[]");
  EXPECT_EQ(invoke("get_outline_collapsed", "{}").json, "[]");
  EXPECT_EQ(home.read(), "not json");
  EXPECT_EQ(fs::last_write_time(home.file()), written);
  // Both arguments are read before anything else happens.
  EXPECT_FALSE(invoke("set_outline_collapsed", R"({"current":""})").ok);
}

// Even with no entry to remove, an empty list still rewrites the file, dropping "extra".
TEST(SettingsCommands, OutlineRemovalRewritesTheFileEvenWithoutEntry) {
  ConfigHome home;
  home.write(R"({"theme":"zen","extra":1})");
  invoke("set_outline_collapsed", R"({"current":"/x.md","collapsed":[]})");
  EXPECT_EQ(home.read(), replacing(default_file_text, "\"clair\"", "\"zen\""));
}

}  // namespace
}  // namespace pennaro
