/*
 * Runs the export_html command through dispatch_command against a temporary folder and checks both
 * the reply and the file on disk. A valid call writes the page and replies null. Optional texts
 * may be absent. Each refused argument is reported by name and leaves no file behind. A failed
 * write comes back as the system error text.
 */
#include "html_export/temp_folder.hpp"
#include "lib/dispatch.hpp"
#include "lib/json_text.hpp"

#include <gtest/gtest.h>

namespace pennaro {
namespace {

using testing::TempFolder;

class ExportHtmlCommand : public ::testing::Test {
 protected:
  // Dispatches by name with the full default command set, not a test table.
  std::optional<CommandReply> run(const std::string& arguments) { return dispatch_command("export_html", arguments); }
  // Quotes and escapes the output path so it can be placed into the argument JSON.
  std::string out_json() const { return json_string(out); }

  TempFolder folder;
  // Members are initialised in declaration order, so folder exists before out is built from it.
  std::string out = folder.path("out.html");
};

TEST_F(ExportHtmlCommand, WritesTheFileAndRepliesNull) {
  // The extra "uri" key is expected to be ignored.
  std::optional<CommandReply> reply = run(
      R"({"path":)" + out_json() + R"(,"markdown":"x^2^","current":null,"inlineImages":false,"cssPath":null,"uri":1})");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->json_text(), "null");
  EXPECT_TRUE(testing::read_file_bytes(out).find("<p>x<sup>2</sup></p>") != std::string::npos);
}

TEST_F(ExportHtmlCommand, OptionalTextsMayBeLeftOut) {
  std::optional<CommandReply> reply = run(R"({"path":)" + out_json() + R"(,"markdown":"a","inlineImages":true})");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->ok) << reply->payload;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(ExportHtmlCommand, RefusedArgumentsStopBeforeAnyWrite) {
  struct Case {
    std::string arguments;
    std::string failure_start;
  };
  std::string path = R"("path":)" + out_json();
  // Each case starts from valid arguments and breaks one of them, so the reply must name that
  // argument.
  for (const Case& c : {
           Case{"{}", "invalid args `path` for command `export_html`: command export_html missing required key path"},
           Case{"{" + path + R"(,"markdown":5,"inlineImages":false})",
                "invalid args `markdown` for command `export_html`: invalid type: "},
           Case{"{" + path + R"(,"markdown":"a","current":5,"inlineImages":false})",
                "invalid args `current` for command `export_html`: invalid type: "},
           Case{"{" + path + R"(,"markdown":"a","inlineImages":null})",
                "invalid args `inlineImages` for command `export_html`: invalid type: "},
           Case{"{" + path + R"(,"markdown":"a"})",
                "invalid args `inlineImages` for command `export_html`: command export_html missing required key "
                "inlineImages"},
           Case{"{" + path + R"(,"markdown":"a","inlineImages":false,"cssPath":true})",
                "invalid args `cssPath` for command `export_html`: invalid type: "},
       }) {
    std::optional<CommandReply> reply = run(c.arguments);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_TRUE(reply->payload.starts_with(c.failure_start)) << reply->payload;
    // out is never created, so it must still be absent after every refused call.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.arguments;
  }
}

TEST_F(ExportHtmlCommand, WriteFailureIsRepliedAsTheSystemErrorText) {
  // The "absent" subfolder is never created, so the write fails and nothing is written.
  std::optional<CommandReply> reply = run(R"({"path":)" + json_string(folder.path("absent/out.html")) +
                                          R"(,"markdown":"a","current":null,"inlineImages":false,"cssPath":null})");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->json_text(), "\"No such file or directory (os error 2)\"");
}

}  // namespace
}  // namespace pennaro
