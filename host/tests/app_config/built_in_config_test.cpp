/*
 * Checks the record that build_built_in_config builds from asset_records: product name and the
 * parsed version, the one main window's size and flags, the icon's pixels, and the command
 * allow-list. The allow-list is checked for its per-area counts and for exact matching. The
 * config's allows method must agree with the free is_allowed_command, but only when asked with the
 * window label "main" and a true last flag.
 */
#include "app_config/built_in_config.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace pennaro {
namespace {

TEST(BuiltInConfig, IdentityWindowSecurityAndPlugins) {
  // The version text "0.66.0" is expected to split into major 0, minor 66 and patch 0, and the
  // config must hold exactly one asset per input record.
  BuiltInConfig config = build_built_in_config(asset_records());
  EXPECT_EQ(config.product_name, "Pennaro");
  EXPECT_EQ(config.version_text, "0.66.0");
  EXPECT_EQ(config.version.major, 0u);
  EXPECT_EQ(config.version.minor, 66u);
  EXPECT_EQ(config.version.patch, 0u);
  EXPECT_FALSE(config.identifier.empty());
  EXPECT_EQ(config.assets.size(), asset_records().size());
  // EXPECT_FALSE passes for a false flag or an empty optional, so neither a content security
  // policy nor the local file protocol may be set; plugins must come in this order.
  EXPECT_FALSE(config.content_security_policy);
  EXPECT_FALSE(config.local_file_protocol);
  ASSERT_EQ(config.plugins.size(), 2u);
  EXPECT_EQ(config.plugins[0].name, "dialog");
  EXPECT_EQ(config.plugins[1].name, "shell");

  ASSERT_EQ(config.windows.size(), 1u);
  // main_window() is expected to give the single entry of windows, which the size check above
  // makes sure exists before the reference is taken.
  const WindowConfig& window = config.main_window();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, "Pennaro");
  EXPECT_EQ(window.size.width, 1280);
  EXPECT_EQ(window.size.height, 820);
  EXPECT_EQ(window.min_size.width, 720);
  EXPECT_EQ(window.min_size.height, 480);
  EXPECT_FALSE(window.max_size);
  EXPECT_FALSE(window.centered);
  EXPECT_TRUE(window.resizable && window.maximizable && window.minimizable && window.closable);
  EXPECT_TRUE(window.decorations && window.visible && window.focus && window.create_at_start);
  EXPECT_FALSE(window.fullscreen || window.maximized || window.transparent || window.always_on_top);
  EXPECT_TRUE(window.file_drop);
}

TEST(BuiltInConfig, IconIsAnOpaqueTileWithTransparentCornersAndAWhiteNib) {
  WindowIcon icon = build_built_in_config(asset_records()).icon;
  // 4096 bytes is 32 by 32 pixels at four bytes each, stored row by row with red first and alpha
  // last; pixel (16, 3) has its alpha at (3*32+16)*4+3 = 451.
  ASSERT_EQ(icon.size(), 4096u);
  auto alpha = [&](int x, int y) { return icon[(y * kIconSide + x) * 4 + 3]; };
  auto red = [&](int x, int y) { return icon[(y * kIconSide + x) * 4]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 3), 255);
  EXPECT_GT(red(13, 18), 200);  // the nib is white
  EXPECT_LT(red(4, 16), 100);   // the tile is blue
}

TEST(AllowedCommands, NinetyNineEntriesByAreaWithoutRepeats) {
  std::span<const AllowedCommand> list = allowed_commands();
  // The set of (area, command) pairs must also count 99, so no pair repeats, and the per-area
  // counts must add up to the same total: 8+3+4+5+22+8+1+1+12+4+31 = 99.
  EXPECT_EQ(list.size(), 99u);
  std::map<std::string, int> per_area;
  std::set<std::pair<std::string_view, std::string_view>> unique;
  for (const AllowedCommand& entry : list) {
    ++per_area[std::string(entry.area)];
    unique.insert({entry.area, entry.command});
  }
  EXPECT_EQ(unique.size(), 99u);
  EXPECT_EQ(per_area, (std::map<std::string, int>{{"app", 8},    {"dialog", 3}, {"event", 4},   {"image", 5},
                                                  {"menu", 22},  {"path", 8},   {"resources", 1}, {"shell", 1},
                                                  {"tray", 12},  {"webview", 4}, {"window", 31}}));
}

TEST(AllowedCommands, MembershipIsExactAndNeedsTheMainWindowsOwnPage) {
  BuiltInConfig config = build_built_in_config(asset_records());
  struct Case {
    std::string_view area, command;
    bool allowed;
  } cases[] = {
      {"dialog", "open", true},           {"dialog", "save", true},        {"dialog", "message", true},
      {"shell", "open", true},            {"event", "listen", true},       {"event", "unlisten", true},
      {"window", "close", true},          {"window", "set_size", true},    {"window", "set_position", true},
      {"window", "inner_size", true},     {"window", "outer_position", true}, {"window", "is_minimized", true},
      {"menu", "set_as_help_menu_for_nsapp", true},
      {"window", "destroy", false},       {"window", "set_fullscreen", false}, {"window", "set_title", false},
      {"fs", "read_file", false},         {"dialog", "ask", false},        {"shell", "execute", false},
      {"Window", "close", false},         {"window", "close ", false},     {"", "", false},
  };
  // Matching is exact: a capital letter, a trailing space or an empty pair fails. An unlisted
  // command in an allowed area, such as dialog.ask or shell.execute, fails as well.
  for (const Case& c : cases) {
    EXPECT_EQ(is_allowed_command(c.area, c.command), c.allowed) << c.area << "." << c.command;
    EXPECT_EQ(config.allows(c.area, c.command, "main", true), c.allowed) << c.area << "." << c.command;
  }
  // A listed command is still refused when the window label is not "main" or when the last flag is
  // false.
  EXPECT_FALSE(config.allows("window", "close", "other", true));
  EXPECT_FALSE(config.allows("window", "close", "main", false));
}

}  // namespace
}  // namespace pennaro
