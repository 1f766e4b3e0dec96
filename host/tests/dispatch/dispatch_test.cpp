/*
 * Checks that dispatch_in finds a command by its exact name in a table, reads the JSON arguments
 * through the CommandArgs accessors, and gives back a reply whose ok flag and JSON text match each
 * case. Every echo body bumps the shared counter bodies_run only after all its reads, so the
 * counter shows whether a body ran to its end. The cases expect the counter to stay at 0 when an
 * argument is refused, so a refused read must stop the body before its increment. Further tests
 * cover text that is not JSON, how each reply kind turns into JSON, and names that are not in the
 * table.
 */
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pennaro {
namespace {

// A small command set that exercises every argument kind; each body echoes what it read.
int bodies_run = 0;

// Reads one required text and replies with it as a text reply, so its JSON form is the quoted
// string, e.g. {"path":"a.md"} gives "a.md".
CommandReply echo_text(const CommandArgs& args) {
  std::string path = args.text("path");
  ++bodies_run;
  return CommandReply::text(path);
}

// Reads path before content. The "first refused argument wins" case depends on this order: when
// both are the wrong type, the reply names path.
CommandReply echo_two_texts(const CommandArgs& args) {
  std::string path = args.text("path");
  std::string content = args.text("content");
  ++bodies_run;
  return CommandReply::text(path + "|" + content);
}

CommandReply echo_optional(const CommandArgs& args) {
  std::optional<std::string> current = args.optional_text("current");
  std::string href = args.text("href");
  ++bodies_run;
  return CommandReply::text((current ? *current : "<none>") + "|" + href);
}

// Unsigned sizes and signed positions are read in the order w, h, x, y, so a case with several bad
// values reports the first of these. The reply is given as JSON text exactly as built, e.g.
// "1280,820,-8,-8", with no quotes added.
CommandReply echo_geometry(const CommandArgs& args) {
  std::uint32_t w = args.u32("w");
  std::uint32_t h = args.u32("h");
  std::int32_t x = args.i32("x");
  std::int32_t y = args.i32("y");
  ++bodies_run;
  return CommandReply::json(std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(x) + "," +
                            std::to_string(y));
}

// Per the cases, null is refused here rather than read as false.
CommandReply echo_flag(const CommandArgs& args) {
  bool flag = args.boolean("inlineImages");
  ++bodies_run;
  return CommandReply::json(flag ? "true" : "false");
}

// Replies through texts, whose JSON text is an array of quoted strings, e.g. ["a","b\"c"], or []
// for an empty list.
CommandReply echo_list(const CommandArgs& args) {
  std::vector<std::string> paths = args.text_list("paths");
  ++bodies_run;
  return CommandReply::texts(paths);
}

// Runs its body and then fails, so the parametrized test expects a count of 1 even though ok is
// false. The failure message comes back as a JSON string.
CommandReply always_fails(const CommandArgs&) {
  ++bodies_run;
  return CommandReply::failure("Dossier courant introuvable");
}

// dispatch_in searches only this table. A name that is not listed gives no reply at all, not a
// failure reply.
const CommandEntry test_table[] = {
    {"read_file", echo_text},         {"write_file", echo_two_texts}, {"resolve_wikilink", echo_optional},
    {"set_window_geometry", echo_geometry}, {"export_html", echo_flag}, {"set_session", echo_list},
    {"fails", always_fails},
};

// One dispatch scenario. ok and reply are what the reply's ok flag and its json_text() must equal.
struct Case {
  const char* name;
  const char* command;
  const char* arguments;
  bool ok;
  const char* reply;  // JSON text sent back to the page
};

// Builds {"paths":[[[…]]]} with 60 brackets on each side. The outer array is the list, and its
// only element is itself an array, so the expected refusal is "sequence, expected a string".
const std::string deep_paths = "{\"paths\":" + std::string(60, '[') + std::string(60, ']') + "}";

// In these cases a number counts as an integer only when written without a fraction or an
// exponent. So 1280.0, 1e3 and -0 are refused as floating point, and an integer that is too big
// for 64 bits is reported as floating point. A value within 64 bits that is out of range is
// "invalid value" instead.
const Case cases[] = {
    {"text read", "read_file", R"({"path":"a.md"})", true, R"("a.md")"},
    {"extra keys ignored", "read_file", R"({"uri":1,"path":"a.md"})", true, R"("a.md")"},
    {"missing key", "read_file", "{}", false,
     R"("invalid args `path` for command `read_file`: command read_file missing required key path")"},
    {"arguments not an object", "read_file", "[]", false,
     R"("invalid args `path` for command `read_file`: command read_file missing required key path")"},
    {"null for required text", "read_file", R"({"path":null})", false,
     R"("invalid args `path` for command `read_file`: invalid type: null, expected a string")"},
    {"second argument wrong type", "write_file", R"({"path":"a.md","content":5})", false,
     R"("invalid args `content` for command `write_file`: invalid type: integer `5`, expected a string")"},
    {"first refused argument wins", "write_file", R"({"path":true,"content":5})", false,
     R"("invalid args `path` for command `write_file`: invalid type: boolean `true`, expected a string")"},
    {"optional null", "resolve_wikilink", R"({"current":null,"href":"Nom"})", true, R"("<none>|Nom")"},
    {"optional absent", "resolve_wikilink", R"({"href":"Nom"})", true, R"("<none>|Nom")"},
    {"optional wrong type before href", "resolve_wikilink", R"({"current":5})", false,
     R"("invalid args `current` for command `resolve_wikilink`: invalid type: integer `5`, expected a string")"},
    {"negative positions accepted", "set_window_geometry", R"({"w":1280,"h":820,"x":-8,"y":-8})", true,
     "1280,820,-8,-8"},
    {"u32 maximum", "set_window_geometry", R"({"w":4294967295,"h":0,"x":-2147483648,"y":2147483647})", true,
     "4294967295,0,-2147483648,2147483647"},
    {"negative unsigned", "set_window_geometry", R"({"w":-1,"h":820,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid value: integer `-1`, expected u32")"},
    {"fraction", "set_window_geometry", R"({"w":1280.5,"h":820,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `1280.5`, expected u32")"},
    {"whole number with fraction", "set_window_geometry", R"({"w":1280.0,"h":820,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `1280.0`, expected u32")"},
    {"exponent", "set_window_geometry", R"({"w":1e3,"h":820,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `1000.0`, expected u32")"},
    {"u32 overflow", "set_window_geometry", R"({"w":4294967296,"h":820,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid value: integer `4294967296`, expected u32")"},
    {"i32 overflow", "set_window_geometry", R"({"w":1,"h":1,"x":2147483648,"y":0})", false,
     R"("invalid args `x` for command `set_window_geometry`: invalid value: integer `2147483648`, expected i32")"},
    {"minus zero is floating point", "set_window_geometry", R"({"w":0,"h":0,"x":-0,"y":0})", false,
     R"("invalid args `x` for command `set_window_geometry`: invalid type: floating point `-0.0`, expected i32")"},
    {"minus zero inside a text", "read_file", R"({"path":"-0\"-0"})", true, R"("-0\"-0")"},
    {"large floating point", "set_window_geometry", R"({"w":1e16,"h":820,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `1e16`, expected u32")"},
    {"largest plain floating point", "set_window_geometry", R"({"w":1234567890123456e0,"h":0,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `1234567890123456.0`, expected u32")"},
    {"integer past 64 bits", "set_window_geometry", R"({"w":123456789012345678901,"h":0,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `1.2345678901234568e20`, expected u32")"},
    {"small floating point", "set_window_geometry", R"({"w":0.00015,"h":0,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `0.00015`, expected u32")"},
    {"tiny floating point", "set_window_geometry", R"({"w":-1.5e-7,"h":0,"x":0,"y":0})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: floating point `-1.5e-7`, expected u32")"},
    {"string quoted with its escapes", "set_window_geometry",
     R"({"w":"a\t\"\\\u0001\u007f\u00a0\u00ade\u0301 \u00e9'"})", false,
     R"("invalid args `w` for command `set_window_geometry`: invalid type: string \"a\\t\\\"\\\\\\u{1}\\u{7f}\\u{a0}\\u{ad}e\\u{301} é'\", expected u32")"},
    {"boolean null refused", "export_html", R"({"inlineImages":null})", false,
     R"("invalid args `inlineImages` for command `export_html`: invalid type: null, expected a boolean")"},
    {"list of texts", "set_session", R"({"paths":["a","b\"c"]})", true, R"(["a","b\"c"])"},
    {"empty list", "set_session", R"({"paths":[]})", true, "[]"},
    {"list with a number", "set_session", R"({"paths":["a",1]})", false,
     R"("invalid args `paths` for command `set_session`: invalid type: integer `1`, expected a string")"},
    {"list given a map", "set_session", R"({"paths":{}})", false,
     R"("invalid args `paths` for command `set_session`: invalid type: map, expected a sequence")"},
    {"deeply nested element", "set_session", deep_paths.c_str(),
     false, R"("invalid args `paths` for command `set_session`: invalid type: sequence, expected a string")"},
    {"body failure as JSON string", "fails", "{}", false, R"("Dossier courant introuvable")"},
    // The page's writer escapes an unpaired surrogate of its text; it is read as U+FFFD.
    {"lone high surrogate", "read_file", R"({"path":"a\ud800b"})", true, "\"a\xEF\xBF\xBD" "b\""},
    {"lone low surrogate", "read_file", R"({"path":"\uDC00"})", true, "\"\xEF\xBF\xBD\""},
    {"high surrogate ends the text", "read_file", R"({"path":"x\ud83d"})", true, "\"x\xEF\xBF\xBD\""},
    {"pair kept", "read_file", R"({"path":"\ud83d\ude00"})", true, "\"\xF0\x9F\x98\x80\""},
    {"two highs then a low", "read_file", R"({"path":"\ud800\ud800\udc00"})", true,
     "\"\xEF\xBF\xBD\xF0\x90\x80\x80\""},
    {"escaped backslash is no escape", "read_file", R"({"path":"\\ud800"})", true, R"("\\ud800")"},
    {"surrogate in a later argument", "write_file", R"({"path":"a.md","content":"\ud800"})", true,
     "\"a.md|\xEF\xBF\xBD\""},
};

// Lets gtest print a failing case as its command and raw arguments instead of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.command << ' ' << c.arguments; }

class DispatchCase : public testing::TestWithParam<Case> {};

TEST_P(DispatchCase, RepliesAsExpected) {
  const Case& c = GetParam();
  // bodies_run is a global shared by every case, so it is reset before each dispatch.
  bodies_run = 0;
  // Every command in the cases is in test_table, so a reply must always be present here.
  std::optional<CommandReply> reply = dispatch_in(test_table, c.command, c.arguments);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->ok, c.ok);
  EXPECT_EQ(reply->json_text(), c.reply);
  // A refused argument stops before the body; a body failure ran the body.
  EXPECT_EQ(bodies_run, c.ok || std::string(c.command) == "fails" ? 1 : 0);
}

// The third argument gives each case a readable test name built from its name field.
INSTANTIATE_TEST_SUITE_P(Arguments, DispatchCase, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // gtest test names may hold only letters, digits and underscores, so
                             // every other character becomes '_', e.g. "u32 maximum" becomes
                             // "u32_maximum". The cast keeps isalnum defined for bytes above 127.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Text that is not JSON is said to be so: reading it as no arguments would report a
// missing key that the page did send.
TEST(Dispatch, UnreadableArgumentsAreSaidToBeSo) {
  // The texts are: empty, an unclosed brace, a bare word, trailing text, a trailing comma, a raw
  // control byte inside a string, and a string with no closing quote. Each must be refused before
  // the body runs.
  for (const char* text : {"", "{", "nope", R"({"path":"a.md"} x)", R"({"path":"a.md",})", "{\"path\":\"\x01\"}",
                           R"({"path":"\ud800)"}) {
    bodies_run = 0;
    std::optional<CommandReply> reply = dispatch_in(test_table, "read_file", text);
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->ok) << text;
    EXPECT_TRUE(reply->payload.starts_with("invalid args: not JSON: ")) << text << " -> " << reply->payload;
    EXPECT_EQ(reply->payload.find("missing required key"), std::string::npos);
    EXPECT_EQ(bodies_run, 0);
  }
  EXPECT_FALSE(dispatch_in(test_table, "open_file", "{").has_value());  // an unknown name stays unknown
}

// A reply of one string keeps the string itself, for the bridge to send as it is (a whole
// file read); its JSON form stays the one every other reply gives.
TEST(Dispatch, TextRepliesKeepTheirTextAndTheSameJson) {
  // One reply built by a factory, with the is_text flag, raw payload and JSON text it must have.
  struct Kind {
    const char* name;
    CommandReply reply;
    bool is_text;
    std::string payload;
    std::string json;
  };
  // Only text replies set is_text. Their payload is the raw string, and json_text quotes and
  // escapes it. A failure also stores its message raw and quotes it only in JSON. The json, texts
  // and null replies store their JSON as the payload.
  const Kind kinds[] = {
      {"text", CommandReply::text("a \"b\"\n\\ \xC3\xA9"), true, "a \"b\"\n\\ \xC3\xA9", "\"a \\\"b\\\"\\n\\\\ \xC3\xA9\""},
      {"empty text", CommandReply::text(""), true, "", R"("")"},
      {"texts", CommandReply::texts({"a", "b"}), false, R"(["a","b"])", R"(["a","b"])"},
      {"json", CommandReply::json("1"), false, "1", "1"},
      {"null", CommandReply::null(), false, "null", "null"},
      {"failure", CommandReply::failure("non"), false, "non", R"("non")"},
  };
  for (const Kind& kind : kinds) {
    EXPECT_EQ(kind.reply.is_text, kind.is_text) << kind.name;
    EXPECT_EQ(kind.reply.payload, kind.payload) << kind.name;
    EXPECT_EQ(kind.reply.json_text(), kind.json) << kind.name;
  }
}

// Names are matched exactly: a different letter case, a trailing space, a prefix or the empty name
// is unhandled. The body never runs, even with valid arguments.
TEST(Dispatch, UnknownNamesAreNotHandled) {
  for (const char* name : {"Read_File", "read_file ", "open_file", "", "read_fil"}) {
    bodies_run = 0;
    EXPECT_FALSE(dispatch_in(test_table, name, R"({"path":"a"})").has_value()) << name;
    EXPECT_EQ(bodies_run, 0);
  }
}

}  // namespace
}  // namespace pennaro
