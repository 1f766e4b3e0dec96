/*
 * Decides which of the shell's built-in commands the page may call. A compiled table pairs a
 * command area with a command name, and two functions read it: one hands out the whole table, and
 * the other answers whether a single pair is listed. Both read the same constant array and keep no
 * other state, so the order of calls does not matter. The table says only which names are listed.
 * Checks on the window and the calling page are made by the configuration that holds this table.
 */
#include "app_config/allowed_commands.hpp"

#include <algorithm>

namespace pennaro {
namespace {

// The default sets of the shell's own areas, the two plugins' commands, and the
// three window commands the page needs beyond the defaults (close, set_size, set_position).
constexpr AllowedCommand kAllowed[] = {
    {"app", "bundle_type"},
    {"app", "identifier"},
    {"app", "name"},
    {"app", "register_listener"},
    {"app", "remove_listener"},
    {"app", "supports_multiple_windows"},
    {"app", "version"},
    {"app", "shell_version"},

    {"dialog", "message"},
    {"dialog", "open"},
    {"dialog", "save"},

    {"event", "emit"},
    {"event", "emit_to"},
    {"event", "listen"},
    {"event", "unlisten"},

    {"image", "from_bytes"},
    {"image", "from_path"},
    {"image", "new"},
    {"image", "rgba"},
    {"image", "size"},

    {"menu", "append"},
    {"menu", "create_default"},
    {"menu", "get"},
    {"menu", "insert"},
    {"menu", "is_checked"},
    {"menu", "is_enabled"},
    {"menu", "items"},
    {"menu", "new"},
    {"menu", "popup"},
    {"menu", "prepend"},
    {"menu", "remove"},
    {"menu", "remove_at"},
    {"menu", "set_accelerator"},
    {"menu", "set_as_app_menu"},
    {"menu", "set_as_help_menu_for_nsapp"},
    {"menu", "set_as_window_menu"},
    {"menu", "set_as_windows_menu_for_nsapp"},
    {"menu", "set_checked"},
    {"menu", "set_enabled"},
    {"menu", "set_icon"},
    {"menu", "set_text"},
    {"menu", "text"},

    {"path", "basename"},
    {"path", "dirname"},
    {"path", "extname"},
    {"path", "is_absolute"},
    {"path", "join"},
    {"path", "normalize"},
    {"path", "resolve"},
    {"path", "resolve_directory"},

    {"resources", "close"},

    {"shell", "open"},

    {"tray", "get_by_id"},
    {"tray", "new"},
    {"tray", "remove_by_id"},
    {"tray", "set_icon"},
    {"tray", "set_icon_as_template"},
    {"tray", "set_icon_with_as_template"},
    {"tray", "set_menu"},
    {"tray", "set_show_menu_on_left_click"},
    {"tray", "set_temp_dir_path"},
    {"tray", "set_title"},
    {"tray", "set_tooltip"},
    {"tray", "set_visible"},

    {"webview", "get_all_webviews"},
    {"webview", "internal_toggle_devtools"},
    {"webview", "webview_position"},
    {"webview", "webview_size"},

    {"window", "activity_name"},
    {"window", "available_monitors"},
    {"window", "close"},
    {"window", "current_monitor"},
    {"window", "cursor_position"},
    {"window", "get_all_windows"},
    {"window", "inner_position"},
    {"window", "inner_size"},
    {"window", "internal_toggle_maximize"},
    {"window", "is_always_on_top"},
    {"window", "is_closable"},
    {"window", "is_decorated"},
    {"window", "is_enabled"},
    {"window", "is_focused"},
    {"window", "is_fullscreen"},
    {"window", "is_maximizable"},
    {"window", "is_maximized"},
    {"window", "is_minimizable"},
    {"window", "is_minimized"},
    {"window", "is_resizable"},
    {"window", "is_visible"},
    {"window", "monitor_from_point"},
    {"window", "outer_position"},
    {"window", "outer_size"},
    {"window", "primary_monitor"},
    {"window", "scale_factor"},
    {"window", "scene_identifier"},
    {"window", "set_position"},
    {"window", "set_size"},
    {"window", "theme"},
    {"window", "title"},
};

}  // namespace

// The span views the constant array directly and copies no entries. The array has static storage,
// so the span stays valid for the whole run of the program, including after the configuration that
// stores it has been built.
std::span<const AllowedCommand> allowed_commands() { return kAllowed; }

// Scans the table linearly and needs both the area and the command to match exactly, including
// letter case. A pair whose command belongs to another area is refused. For example, "window" with
// "open" is refused, because "open" is listed only under "dialog" and "shell". Every listed name
// is non-empty, so an empty area or command always gives false.
bool is_allowed_command(std::string_view area, std::string_view command) {
  return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const AllowedCommand& entry) {
    return entry.area == area && entry.command == command;
  });
}

}  // namespace pennaro
