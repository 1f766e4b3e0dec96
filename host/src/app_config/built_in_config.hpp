// The application configuration compiled into the program: identity, the one
// window, security settings, the built-in command permissions and the plugins.
#pragma once

#include "app_config/allowed_commands.hpp"
#include "app_config/asset_table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pennaro {

struct LogicalSize {
  int width = 0;
  int height = 0;
};

struct WindowConfig {
  std::string label;
  std::string page;
  std::string title;
  LogicalSize size;
  LogicalSize min_size;
  std::optional<LogicalSize> max_size;
  bool centered = false;
  bool create_at_start = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool file_drop = true;
};

struct PluginConfig {
  std::string name;  // the plugin's command area
};

struct Version {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

constexpr int kIconSide = 32;
using WindowIcon = std::array<std::uint8_t, kIconSide * kIconSide * 4>;  // 8-bit RGBA, rows top down

struct BuiltInConfig {
  std::string product_name;
  std::string version_text;
  Version version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> content_security_policy;  // none: the page is served without one
  bool local_file_protocol = false;                    // no protocol serves local files to the page
  std::span<const AllowedCommand> allowed_commands;
  std::vector<PluginConfig> plugins;
  WindowIcon icon{};
  std::span<const AssetRecord> assets;

  const WindowConfig& main_window() const { return windows.front(); }

  // A built-in command may run only when listed, called from the main window's own page.
  bool allows(std::string_view area, std::string_view command, std::string_view window_label,
              bool from_own_page) const;
};

// Builds the complete configuration around the compiled asset table.
BuiltInConfig build_built_in_config(std::span<const AssetRecord> assets);

}  // namespace pennaro
