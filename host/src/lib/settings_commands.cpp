/*
 * Holds the commands over the stored configuration. Getters load it and reply with one part.
 * Setters go through change_config, which loads the record from disk, applies a change to it and
 * saves it whole. Arguments are read before the file is loaded.
 */
#include "lib/settings_commands.hpp"

#include "lib/config_store.hpp"
#include "lib/config_text.hpp"
#include "platform/path_rules.hpp"
#include "lib/prefs.hpp"
#include "lib/recent_files.hpp"

namespace pennaro {

namespace {

// Each call loads the file, so the change applies to what is on disk at that moment and not to a
// copy kept in memory.
template <typename Change>
CommandReply change_config(Change change) {
  Config config = load_config();
  change(config);
  save_config(config);
  return CommandReply::null();
}

CommandReply push_recent(const CommandArgs& args) {
  // The path is read before the configuration is loaded, so a bad argument is refused before the
  // file is read.
  std::string path = args.text("path");
  return change_config([&](Config& c) { push_recent_path(c.recent_files, path, same_path); });
}

CommandReply get_recents(const CommandArgs&) { return CommandReply::texts(load_config().recent_files); }

CommandReply clear_recents(const CommandArgs&) {
  return change_config([](Config& c) { c.recent_files.clear(); });
}

CommandReply get_session(const CommandArgs&) { return CommandReply::texts(load_config().session_files); }

CommandReply set_session(const CommandArgs& args) {
  std::vector<std::string> paths = args.text_list("paths");
  return change_config([&](Config& c) { c.session_files = std::move(paths); });
}

CommandReply get_theme(const CommandArgs&) { return CommandReply::text(load_config().theme); }

CommandReply set_theme(const CommandArgs& args) {
  std::string theme = args.text("theme");
  return change_config([&](Config& c) { c.theme = std::move(theme); });
}

CommandReply set_prefs(const CommandArgs& args) {
  // A record that cannot be read is refused like any other argument, before the file is read.
  std::variant<Prefs, std::string> read = read_prefs(args.required("prefs"));
  if (const std::string* reason = std::get_if<std::string>(&read)) args.refuse("prefs", *reason);
  const Prefs& prefs = std::get<Prefs>(read);
  return change_config([&](Config& c) { apply_prefs(prefs, c); });
}

CommandReply get_config(const CommandArgs&) { return CommandReply::json(config_compact_text(load_config())); }

CommandReply get_outline_collapsed(const CommandArgs& args) {
  std::optional<std::string> current = args.optional_text("current");
  // With no current document, or an empty one, the reply is an empty list and the configuration is
  // never loaded.
  if (!current || current->empty()) return CommandReply::json("[]");
  Config config = load_config();
  auto entry = config.outline_collapsed.find(*current);  // the exact text, no path rules
  if (entry == config.outline_collapsed.end()) return CommandReply::json("[]");
  return CommandReply::texts(entry->second);
}

CommandReply set_outline_collapsed(const CommandArgs& args) {
  std::optional<std::string> current = args.optional_text("current");
  // The list is read even when the call goes on to do nothing, so a malformed argument is still
  // refused.
  std::vector<std::string> collapsed = args.text_list("collapsed");
  if (!current || current->empty()) return CommandReply::null();
  return change_config([&](Config& c) {
    // An empty list removes the entry, so the map only keeps documents that have something
    // collapsed.
    if (collapsed.empty()) {
      c.outline_collapsed.erase(*current);
    } else {
      c.outline_collapsed[*current] = std::move(collapsed);
    }
  });
}

CommandReply set_window_geometry(const CommandArgs& args) {
  // Width and height are unsigned, while x and y are signed and may be negative.
  std::uint32_t w = args.u32("w");
  std::uint32_t h = args.u32("h");
  std::int32_t x = args.i32("x");
  std::int32_t y = args.i32("y");
  return change_config([&](Config& c) {
    c.window_w = w;
    c.window_h = h;
    c.window_x = x;
    c.window_y = y;
  });
}

// These names are the strings the command dispatcher matches against.
constexpr CommandEntry entries[] = {
    {"push_recent", push_recent},
    {"get_recents", get_recents},
    {"clear_recents", clear_recents},
    {"get_session", get_session},
    {"set_session", set_session},
    {"get_theme", get_theme},
    {"set_theme", set_theme},
    {"set_prefs", set_prefs},
    {"get_config", get_config},
    {"get_outline_collapsed", get_outline_collapsed},
    {"set_outline_collapsed", set_outline_collapsed},
    {"set_window_geometry", set_window_geometry},
};

}  // namespace

std::span<const CommandEntry> settings_commands() { return entries; }

}  // namespace pennaro
