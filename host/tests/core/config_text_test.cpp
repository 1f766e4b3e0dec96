/*
 * Table-driven checks of parse_config_text, config_file_text and config_compact_text. Each damaged
 * text must give no record at all. Each readable text must give default_config with only its
 * listed changes applied. The writers are compared with the exact default layouts and with
 * hand-built records, and text from either layout must read back as the record it came from. The
 * tables fix the grammar: strict JSON with no comments, trailing commas or byte-order mark, whole
 * numbers bounded by each field's type, no repeated known field, well-formed UTF-8 and surrogates,
 * a depth limit, and an array form read by position.
 */
#include "lib/config_text.hpp"
#include "test_support.hpp"

#include <functional>

namespace pennaro {
namespace {

using testing_support::default_compact_text;
using testing_support::default_file_text;
using testing_support::replacing;

// Puts levels openings before as many closings, e.g. nested("[", "]", 3) gives "[[[]]]". Wrapping
// it in one more array or object adds one level, so 127 inside makes 128 in all.
std::string nested(const std::string& open, const std::string& close, int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

// One damaged input; name is the test-case name that case_name derives for each instance.
struct Damaged {
  const char* name;
  std::string text;
};

// Every one of these texts must give up the whole record, not only the faulty field.
const Damaged damaged[] = {
    {"empty file", ""},
    {"white space only", " \n\t\r "},
    {"byte-order mark", "\xEF\xBB\xBF{}"},
    {"string at top level", R"("clair")"},
    {"number at top level", "5"},
    {"null at top level", "null"},
    {"true at top level", "true"},
    {"negative width", R"({"theme":"zen","editor_width":-1})"},
    {"fraction", R"({"theme":"zen","editor_width":820.5})"},
    {"whole number with fraction", R"({"editor_width":820.0})"},
    {"exponent", R"({"editor_width":8.2e2})"},
    {"window_w past u32", R"({"theme":"zen","window_w":4294967296})"},
    {"window_x past i32", R"({"window_x":2147483648})"},
    {"window_x below i32", R"({"window_x":-2147483649})"},
    {"minus zero in unsigned", R"({"window_w":-0})"},
    {"minus zero in signed", R"({"window_x":-0})"},
    {"huge integer", R"({"reading_wpm":99999999999999999999999})"},
    {"leading zero", R"({"reading_wpm":0200})"},
    {"field written twice", R"({"theme":"a","theme":"b"})"},
    {"trailing comma", R"({"theme":"zen",})"},
    {"comment", "{/* note */\"theme\":\"zen\"}"},
    {"line comment", "{\"theme\":\"zen\"} // note"},
    {"text after the value", R"({"theme":"zen"} x)"},
    {"second value", "{}{}"},
    {"single quotes", "{'theme':'zen'}"},
    {"raw tab in a string", "{\"theme\":\"a\tb\"}"},
    {"raw tab in a skipped key", "{\"other\":\"a\tb\"}"},
    {"unpaired high surrogate", R"({"theme":"\ud800"})"},
    {"unpaired low surrogate", R"({"recent_files":["\udc00"]})"},
    {"unpaired surrogate in the stylesheet", R"({"zoom":"\ud800","html_css_path":"a\ud800b"})"},
    {"unpaired surrogate in an outline path", R"({"outline_collapsed":{"\udbff":["x"]}})"},
    {"unpaired surrogate in an outline heading", R"({"outline_collapsed":{"a.md":["\ud800\u0041"]}})"},
    {"unpaired surrogate in an array element", R"([[],["\ude00"]])"},
    {"unpaired surrogate in a field name", R"({"\ud800":1})"},
    {"invalid UTF-8", "{\"theme\":\"\xC3\"}"},
    {"Latin-1 byte", "{\"pdf_author\":\"Andr\xE9\"}"},
    {"null for a text", R"({"theme":null})"},
    {"null for a list", R"({"recent_files":null})"},
    {"null for a number", R"({"window_w":null})"},
    {"string for a number", R"({"window_w":"1280"})"},
    {"number for a boolean", R"({"auto_close_pairs":1})"},
    {"string for a boolean", R"({"html_inline_images":"true"})"},
    {"number in a path list", R"({"session_files":["a.md",1]})"},
    {"object for a path list", R"({"recent_files":{}})"},
    {"boolean for the stylesheet", R"({"html_css_path":false})"},
    {"outline as an array", R"({"outline_collapsed":[]})"},
    {"outline value not an array", R"({"outline_collapsed":{"a.md":"x"}})"},
    {"outline heading not a string", R"({"outline_collapsed":{"a.md":["x",2]}})"},
    {"unknown key with broken value", R"({"other":[1,}})"},
    {"unclosed object", R"({"theme":"zen")"},
    {"array of nineteen", R"([[],[],"clair",820,30,"hr",200,"d","dt",true,"",true,null,{},0,0,0,0,0])"},
    {"array with a wrong element", R"([[],[],5])"},
    {"128 levels in a skipped key", "{\"other\":" + nested("[", "]", 127) + "}"},
    {"128 levels of arrays", "[" + nested("[", "]", 127) + "]"},
};

// Each entry of damaged becomes its own test instance.
class DamagedConfig : public testing::TestWithParam<Damaged> {};

// Only an empty optional passes, so a reader that dropped just the faulty field would fail here.
// For example, "negative width" carries a valid theme that must not be kept. The depth cases show
// the limit: an object plus 127 arrays (128 levels) is refused, while 127 levels are read in the
// readable table.
TEST_P(DamagedConfig, GivesNoRecord) { EXPECT_FALSE(parse_config_text(GetParam().text).has_value()); }

INSTANTIATE_TEST_SUITE_P(ConfigText, DamagedConfig, testing::ValuesIn(damaged),
                         testing_support::case_name);

// The expected record is described as edits to the defaults, so each case names only the fields it
// changes.
struct Readable {
  const char* name;
  std::string text;
  std::function<void(Config&)> expected_change;  // applied to the default record
};

// Unknown keys, including "Theme", which differs from a known key only by case, are skipped after
// a syntax check alone. So -0, fractions, null, a repeated key and unpaired surrogates pass there,
// although a known field would refuse each of them.
const Readable readable[] = {
    {"empty object", "{}", [](Config&) {}},
    {"white space around", " \r\n\t{}\n\n  ", [](Config&) {}},
    {"theme alone", R"({"theme":"zen"})", [](Config& c) { c.theme = "zen"; }},
    {"negative position", R"({"window_x":-1920,"window_y":-2147483648})",
     [](Config& c) {
       c.window_x = -1920;
       // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int; the result
       // is the smallest 32-bit signed value, which the parser must accept.
       c.window_y = -2147483647 - 1;
     }},
    {"u32 bounds", R"({"window_w":4294967295,"editor_width":0})",
     [](Config& c) {
       // 4294967295 is the largest 32-bit unsigned value; the damaged table shows that one more is
       // refused.
       c.window_w = 4294967295u;
       c.editor_width = 0;
     }},
    {"null stylesheet", R"({"html_css_path":null})", [](Config&) {}},
    {"empty stylesheet kept", R"({"html_css_path":""})", [](Config& c) { c.html_css_path = ""; }},
    {"escaped tab", R"({"pdf_author":"a\tb"})", [](Config& c) { c.pdf_author = "a\tb"; }},
    {"surrogate pair", R"({"theme":"\ud83d\ude00"})", [](Config& c) { c.theme = "\xF0\x9F\x98\x80"; }},
    {"unknown keys skipped",
     R"({"zoom":{"a":[1,2.5,-0,null,{"b":"\t"}]},"Theme":"x","theme":"zen","zoom":3})",
     [](Config& c) { c.theme = "zen"; }},
    {"outline path twice keeps the last", R"({"outline_collapsed":{"a.md":["1"],"b.md":["2"],"a.md":["3","4"]}})",
     [](Config& c) {
       // A path repeated inside outline_collapsed is not an error, unlike a repeated top-level
       // field: the later list replaces the earlier one, and b.md keeps its place.
       c.outline_collapsed["a.md"] = {"3", "4"};
       c.outline_collapsed["b.md"] = {"2"};
     }},
    {"outline with an empty list", R"({"outline_collapsed":{"a.md":[]}})",
     [](Config& c) { c.outline_collapsed["a.md"] = {}; }},
    {"lists keep order and duplicates", R"({"recent_files":["b","a","b"],"session_files":[""]})",
     [](Config& c) {
       // Lists keep their order, duplicates and empty strings exactly as written.
       c.recent_files = {"b", "a", "b"};
       c.session_files = {""};
     }},
    {"short array", R"([["x.md"],[],"sombre"])",
     [](Config& c) {
       // The array form fills fields by position, and missing trailing positions keep their
       // defaults; here position 0 is recent_files, 1 is session_files and 2 is theme.
       c.recent_files = {"x.md"};
       c.theme = "sombre";
     }},
    {"array of eighteen",
     R"([[],["s"],"t",1,2,"h1",3,"d","dt",false,"me",false,"s.css",{"k":["v"]},4,5,-6,-7])",
     [](Config& c) {
       // Position by position, the eighteen elements are: recent_files, session_files, theme,
       // editor_width, autosave_interval_s, slide_separator, reading_wpm, date_format,
       // datetime_format, auto_close_pairs, pdf_author, html_inline_images, html_css_path,
       // outline_collapsed, window_w, window_h, window_x, window_y. A nineteenth element is
       // refused.
       c.session_files = {"s"};
       c.theme = "t";
       c.editor_width = 1;
       c.autosave_interval_s = 2;
       c.slide_separator = "h1";
       c.reading_wpm = 3;
       c.date_format = "d";
       c.datetime_format = "dt";
       c.auto_close_pairs = false;
       c.pdf_author = "me";
       c.html_inline_images = false;
       c.html_css_path = "s.css";
       c.outline_collapsed["k"] = {"v"};
       c.window_w = 4;
       c.window_h = 5;
       c.window_x = -6;
       c.window_y = -7;
     }},
    {"unpaired surrogates in skipped values",
     R"({"zoom":"\ud800","x":{"\udc00":["\ud83d","\ud83d\ude00\ud800"]},"theme":"\ud83d\ude00"})",
     [](Config& c) { c.theme = "\xF0\x9F\x98\x80"; }},
    {"127 levels in a skipped key", "{\"other\":" + nested("[", "]", 126) + "}", [](Config&) {}},
    {"non-ASCII text", "{\"pdf_author\":\"Andr\xC3\xA9\"}", [](Config& c) { c.pdf_author = "Andr\xC3\xA9"; }},
};

class ReadableConfig : public testing::TestWithParam<Readable> {};

// Starts from default_config and applies the case's edits, then requires an exact match with the
// parsed record.
TEST_P(ReadableConfig, GivesTheRecord) {
  Config expected = default_config();
  GetParam().expected_change(expected);
  std::optional<Config> read = parse_config_text(GetParam().text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, expected);
}

INSTANTIATE_TEST_SUITE_P(ConfigText, ReadableConfig, testing::ValuesIn(readable),
                         testing_support::case_name);

// Both writers must match test_support's default texts byte for byte, which fixes the field order
// and the whitespace.
TEST(ConfigText, DefaultRecordInBothLayouts) {
  EXPECT_EQ(config_file_text(default_config()), default_file_text);
  EXPECT_EQ(config_compact_text(default_config()), default_compact_text);
}

TEST(ConfigText, OneRecentFileAndOneCollapsedHeading) {
  Config config;
  config.recent_files = {"D:\\Notes\\Plan.md"};
  config.outline_collapsed["D:\\Notes\\Plan.md"] = {"2Introduction"};
  // In the file layout a non-empty list puts each element on its own line, indented two spaces
  // deeper; an empty list stays "[]" or "{}" on one line, and the backslashes are doubled by
  // escaping.
  std::string expected = replacing(default_file_text, "  \"recent_files\": [],\n",
                                   "  \"recent_files\": [\n"
                                   "    \"D:\\\\Notes\\\\Plan.md\"\n"
                                   "  ],\n");
  expected = replacing(expected, "  \"outline_collapsed\": {},\n",
                       "  \"outline_collapsed\": {\n"
                       "    \"D:\\\\Notes\\\\Plan.md\": [\n"
                       "      \"2Introduction\"\n"
                       "    ]\n"
                       "  },\n");
  EXPECT_EQ(config_file_text(config), expected);
}

TEST(ConfigText, EscapesSortedOutlineAndSigns) {
  Config config;
  config.session_files = {"a\"b\\c/d\x01\b\f\n\r\t", "\xC3\xA9t\xC3\xA9.md", ""};
  config.outline_collapsed["b"] = {"x", "x"};
  config.outline_collapsed["a"] = {"y"};
  config.html_css_path = "";
  config.window_x = -1920;
  config.window_y = -2147483647 - 1;
  config.window_w = 4294967295u;
  std::string compact = config_compact_text(config);
  EXPECT_NE(compact.find(R"("session_files":["a\"b\\c/d\u0001\b\f\n\r\t","été.md",""])"), std::string::npos)
      << compact;
  EXPECT_NE(compact.find(R"("html_css_path":"")"), std::string::npos);
  EXPECT_NE(compact.find(R"("outline_collapsed":{"a":["y"],"b":["x","x"]})"), std::string::npos);
  // window_h is left at its default, which must print as 0, and the four window fields are
  // expected to close the record in this order.
  EXPECT_NE(compact.find(R"("window_w":4294967295,"window_h":0,"window_x":-1920,"window_y":-2147483648})"),
            std::string::npos);
  // Both layouts read back as the same record.
  EXPECT_EQ(parse_config_text(compact), config);
  EXPECT_EQ(parse_config_text(config_file_text(config)), config);
}

TEST(ConfigText, FileLayoutOfNestedLists) {
  Config config;
  config.session_files = {"a", "b"};
  config.outline_collapsed["p"] = {"1", "2"};
  config.outline_collapsed["q"] = {};
  std::string text = config_file_text(config);
  EXPECT_NE(text.find("  \"session_files\": [\n    \"a\",\n    \"b\"\n  ],\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  \"outline_collapsed\": {\n    \"p\": [\n      \"1\",\n      \"2\"\n    ],\n"
                      "    \"q\": []\n  },\n"),
            std::string::npos)
      << text;
  // The file layout ends at the closing brace with no newline after it.
  EXPECT_EQ(text.back(), '}');
}

}  // namespace
}  // namespace pennaro
