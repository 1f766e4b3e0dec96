/*
 * Builds the program's fixed application configuration from compiled constants and the asset table
 * it is given. The version text is parsed into three numbers at build time, and the program aborts
 * if that fails. The one main window, the command permission list, the plugins and a drawn icon
 * are then attached. allows() checks a built-in command against the stored permission list, but
 * only for calls from the main window's own page.
 */
#include "app_config/built_in_config.hpp"

#include "app_config/window_icon.hpp"

#include <charconv>
#include <cstdlib>
#include <iostream>

namespace pennaro {
namespace {

constexpr std::string_view kVersion = "0.66.0";

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  unsigned* parts[] = {&version.major, &version.minor, &version.patch};
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (cursor == end || *cursor != '.') return std::nullopt;
      ++cursor;
    }
    auto [next, ec] = std::from_chars(cursor, end, *parts[i]);
    if (ec != std::errc() || next == cursor) return std::nullopt;
    cursor = next;
  }
  if (cursor != end) return std::nullopt;
  return version;
}

WindowConfig main_window_config() {
  WindowConfig window;
  window.label = "main";
  window.page = "index.html";
  window.title = "Pennaro";
  window.size = {1280, 820};
  window.min_size = {720, 480};
  return window;
}

}  // namespace

bool BuiltInConfig::allows(std::string_view area, std::string_view command, std::string_view window_label,
                           bool from_own_page) const {
  // Any other window label, or a call that does not come from the window's own page, is refused
  // before the list is searched.
  if (!from_own_page || window_label != "main") return false;
  for (const AllowedCommand& entry : allowed_commands) {
    if (entry.area == area && entry.command == command) return true;
  }
  return false;
}

BuiltInConfig build_built_in_config(std::span<const AssetRecord> assets) {
  BuiltInConfig config;
  config.product_name = "Pennaro";
  config.version_text = std::string(kVersion);
  std::optional<Version> version = parse_version(kVersion);
  if (!version) {
    // Compiled data: a failure here is a broken build, never a user's situation.
    std::cerr << "invalid compiled version: " << kVersion << '\n';
    std::abort();
  }
  config.version = *version;
  config.identifier = "app.pennaro.editor";
  // main_window() reads windows.front(), so this push must happen. It leaves the main window as
  // the only element.
  config.windows.push_back(main_window_config());
  config.allowed_commands = pennaro::allowed_commands();
  config.plugins = {{"dialog"}, {"shell"}};
  config.icon = draw_window_icon();
  config.assets = assets;
  return config;
}

}  // namespace pennaro
