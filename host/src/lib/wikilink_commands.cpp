/*
 * Holds the commands that look at documents beside the open one. Both use base_folder:
 * resolve_wikilink builds the target path and reports whether it exists, and list_md_siblings
 * lists the Markdown stems found in that folder.
 */
#include "lib/wikilink_commands.hpp"

#include "lib/json_text.hpp"
#include "lib/path_checks.hpp"
#include "platform/path_rules.hpp"
#include "lib/sibling_names.hpp"
#include "platform/utf8.hpp"
#include "platform/file_system.hpp"

namespace pennaro {

std::optional<std::string> base_folder(const std::optional<std::string>& current) {
  if (current && !current->empty()) {
    std::optional<std::string> parent = parent_path(*current);
    // A bare name such as "doc.md" has an empty parent, so it falls through to the process's
    // current folder.
    if (parent && !parent->empty()) return parent;
  }
  return current_folder();
}

std::string wikilink_file_name(const std::string& href) {
  // Only the last three bytes decide, and no non-ASCII character lower-cases to ".", "m" or
  // "d", so an ASCII comparison gives the same answer as the full lower-case form.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t n = href.size();
  // For example, "Page.MD" stays as it is, "page" becomes "page.md", and "x.mdx" becomes
  // "x.mdx.md".
  bool has_md = n >= 3 && href[n - 3] == '.' && lower(href[n - 2]) == 'm' && lower(href[n - 1]) == 'd';
  return has_md ? href : href + ".md";
}

namespace {

CommandReply resolve_wikilink(const CommandArgs& args) {
  std::optional<std::string> current = args.optional_text("current");
  std::string href = args.text("href");
  // Both paths are checked for NUL only; the href is not itself a file to open here.
  for (std::optional<std::string> refusal : {path_refusal(current), path_refusal(std::string_view(href))}) {
    if (refusal) return CommandReply::failure(std::move(*refusal));
  }
  std::optional<std::string> base = base_folder(current);
  if (!base) return CommandReply::failure("Dossier courant introuvable");
  std::string target = join_path(*base, wikilink_file_name(href));
  // Only a regular file counts as existing; a folder of that name gives false.
  bool exists = is_existing_regular_file(target);
  // The reply takes the form {"target":"…","exists":true|false}.
  std::string reply = "{\"target\":";
  append_json_string(reply, to_valid_utf8(target));  // the folder's name may not be text
  reply += exists ? ",\"exists\":true}" : ",\"exists\":false}";
  return CommandReply::json(std::move(reply));
}

CommandReply list_md_siblings(const CommandArgs& args) {
  std::optional<std::string> current = args.optional_text("current");
  if (path_refusal(current)) return CommandReply::json("[]");  // this command never fails
  std::optional<std::string> base = base_folder(current);
  if (!base) return CommandReply::json("[]");
  // A folder that cannot be listed gives an empty list, in keeping with this command never
  // failing.
  std::optional<std::vector<std::string>> names = list_folder_names(*base);
  if (!names) return CommandReply::json("[]");
  std::vector<std::string> stems;
  for (const std::string& name : *names) {
    // Names that are not Markdown, or not valid UTF-8, are skipped.
    if (std::optional<std::string> stem = markdown_stem(name)) stems.push_back(std::move(*stem));
  }
  order_sibling_stems(stems);
  return CommandReply::texts(stems);
}

constexpr CommandEntry entries[] = {
    {"resolve_wikilink", resolve_wikilink},
    {"list_md_siblings", list_md_siblings},
};

}  // namespace

std::span<const CommandEntry> wikilink_commands() { return entries; }

}  // namespace pennaro
