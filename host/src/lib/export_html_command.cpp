/*
 * Registers the export_html command. Its body reads the output path, the Markdown text, the
 * optional current document, the inline-images flag and the optional stylesheet path. It refuses
 * the first path that fails its check, then passes everything to export_html. An error text from
 * export_html becomes a failure reply; otherwise the reply is null.
 */
#include "lib/export_html_command.hpp"

#include "html_export/export_html.hpp"
#include "lib/path_checks.hpp"

namespace pennaro {
namespace {

CommandReply export_html_body(const CommandArgs& args) {
  // Every argument is read, in this order, before anything is done.
  std::string path = args.text("path");
  std::string markdown = args.text("markdown");
  std::optional<std::string> current = args.optional_text("current");
  bool inline_images_wanted = args.boolean("inlineImages");
  std::optional<std::string> css_path = args.optional_text("cssPath");
  // The output and the stylesheet get the file check and the current document only the NUL check.
  // All three checks run before the loop, and the first refusal in list order is the one reported.
  for (std::optional<std::string> refusal :
       {file_path_refusal(path), path_refusal(current), css_path ? file_path_refusal(*css_path) : std::nullopt}) {
    if (refusal) return CommandReply::failure(std::move(*refusal));
  }

  std::optional<std::string> error = export_html(path, markdown, current, inline_images_wanted, css_path);
  return error ? CommandReply::failure(std::move(*error)) : CommandReply::null();
}

constexpr CommandEntry kCommands[] = {{"export_html", export_html_body}};

}  // namespace

std::span<const CommandEntry> export_html_commands() { return kCommands; }

}  // namespace pennaro
