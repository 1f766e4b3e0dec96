// The dispatcher's reading of the page's argument text: any bytes give exactly one reply,
// every argument kind is read without a crash, and the lone-surrogate mending never turns
// readable text into unreadable text.
#include "lib/argument_json.hpp"
#include "lib/dispatch.hpp"
#include "lib/prefs.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace pennaro;

// Bodies that read every kind of argument and touch nothing.
CommandReply read_all(const CommandArgs& args) {
  std::string out = args.text("path");
  if (std::optional<std::string> current = args.optional_text("current")) out += *current;
  out += args.boolean("inlineImages") ? "1" : "0";
  out += std::to_string(args.u32("w")) + std::to_string(args.i32("x"));
  for (const std::string& path : args.text_list("paths")) out += path;
  return CommandReply::text(out);
}

CommandReply prefs_body(const CommandArgs& args) {
  std::variant<Prefs, std::string> prefs = read_prefs(args.required("prefs"));
  return std::holds_alternative<Prefs>(prefs) ? CommandReply::null() : CommandReply::failure(std::get<std::string>(prefs));
}

const CommandEntry kTable[] = {{"read_all", read_all}, {"set_prefs", prefs_body}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view name : {"read_all", "set_prefs"}) {
    std::optional<CommandReply> reply = dispatch_in(kTable, name, text);
    if (!reply) std::abort();
    (void)reply->json_text();
  }
  // Mending only ever replaces escapes inside strings by another escape.
  std::string mended = replace_lone_surrogate_escapes(text);
  if (mended.size() != text.size()) std::abort();
  return 0;
}
