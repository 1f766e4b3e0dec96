/*
 * Registers the export_pdf command, which reads its five arguments, checks the two paths and hands
 * everything to pdf::export_pdf. An error text from it becomes a failure reply; otherwise the
 * reply is null.
 */
#include "lib/export_pdf_command.hpp"

#include "lib/path_checks.hpp"
#include "pdf_export/export_pdf.hpp"

#include <array>

namespace pennaro {
namespace {

CommandReply export_pdf_body(const CommandArgs& args) {
  const std::string path = args.text("path");
  const std::string markdown = args.text("markdown");
  const std::optional<std::string> current = args.optional_text("current");
  const std::string author = args.text("author");
  const std::string date = args.text("date");
  // The output file gets the file check and the current document only the NUL check. An absent
  // current document passes.
  for (std::optional<std::string> refusal : {file_path_refusal(path), path_refusal(current)}) {
    if (refusal) return CommandReply::failure(std::move(*refusal));
  }
  if (std::optional<std::string> failure = pdf::export_pdf(path, markdown, current, author, date)) {
    return CommandReply::failure(std::move(*failure));
  }
  return CommandReply::null();
}

constexpr std::array<CommandEntry, 1> kCommands = {{{"export_pdf", export_pdf_body}}};

}  // namespace

std::span<const CommandEntry> export_pdf_commands() { return kCommands; }

}  // namespace pennaro
