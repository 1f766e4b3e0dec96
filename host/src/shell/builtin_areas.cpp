/*
 * Implements the shell's own command areas, which the bridge runs after its permission check: app
 * answers fixed facts from the configuration, event keeps the bridge's listener sets and forwards
 * emitted events, and window reads and changes the main window. Each handler returns false for a
 * command it does not know, which the bridge turns into a not-supported reply, and true once it
 * has replied. builtin_areas hands the name-to-handler list to the bridge, where a plugin area of
 * the same name replaces the built-in one.
 */
#include "shell/builtin_areas.hpp"

#include "app_config/built_in_config.hpp"
#include "shell/bridge.hpp"
#include "shell/json_values.hpp"
#include "shell/main_window.hpp"
#include "shell/qt_text.hpp"

#include <QCursor>
#include <QMetaObject>

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cctype>

namespace pennaro {
namespace {

CommandReply value_reply(const boost::json::value& value) { return CommandReply::json(boost::json::serialize(value)); }
CommandReply bool_reply(bool value) { return CommandReply::json(value ? "true" : "false"); }


// Ignores its arguments; bundle_type answers null and supports_multiple_windows answers false, in
// line with the single label that get_all_windows returns.
bool app_area(ShellRuntime& runtime, std::string_view command, const CommandArgs&, const Reply& reply) {
  const BuiltInConfig& config = runtime.config;
  if (command == "name") return reply(CommandReply::text(config.product_name)), true;
  if (command == "version") return reply(CommandReply::text(config.version_text)), true;
  if (command == "identifier") return reply(CommandReply::text(config.identifier)), true;
  // QT_VERSION_STR is the Qt version the shell was compiled against, not the one loaded at run
  // time.
  if (command == "shell_version") return reply(CommandReply::text(QT_VERSION_STR)), true;
  if (command == "bundle_type") return reply(CommandReply::null()), true;
  if (command == "supports_multiple_windows") return reply(bool_reply(false)), true;
  return false;
}

// Accepts a non-empty name made only of letters, digits, -, /, : and _, so app:saved passes while
// an empty name or a b does not. The cast keeps bytes above 127 from reaching isalnum as negative
// values.
bool is_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// Reads the required event argument and refuses a name that fails is_event_name, quoting the value
// in the reason.
std::string event_name(const CommandArgs& args) {
  std::string name = args.text("event");
  if (!is_event_name(name)) {
    args.refuse("event", invalid_value_reason(boost::json::value(name.c_str()),
                                              "an event name of letters, digits, -, /, : and _"));
  }
  return name;
}

// Taken from the raw arguments, so any JSON value passes unchecked; absent or null gives the text
// null.
std::string payload_of(const ShellRuntime& runtime) {
  const boost::json::value* payload = optional_argument(runtime.arguments, "payload");
  return payload ? boost::json::serialize(*payload) : "null";
}

bool event_area(ShellRuntime& runtime, std::string_view command, const CommandArgs& args, const Reply& reply) {
  if (command == "listen") {
    // Ids come from one counter for all event names, so an id names a single subscription across
    // the whole bridge.
    std::uint32_t id = runtime.bridge.add_listener(event_name(args));
    reply(CommandReply::json(std::to_string(id)));
    return true;
  }
  if (command == "unlisten") {
    std::string name = event_name(args);
    runtime.bridge.remove_listener(name, args.u32("eventId"));
    reply(CommandReply::null());
    return true;
  }
  if (command == "emit" || command == "emit_to") {
    if (command == "emit_to") {
      std::optional<std::string> target = args.optional_text("target");
      // A target naming another window gets null and nothing is sent; without a target, emit_to
      // acts as emit.
      if (target && *target != runtime.window.label()) return reply(CommandReply::null()), true;
    }
    std::string name = event_name(args);
    std::string payload = payload_of(runtime);
    // The reply is signalled before the event, and emit_event drops the event when no listener
    // holds its name.
    reply(CommandReply::null());
    runtime.bridge.emit_event(name, payload);
    return true;
  }
  return false;
}

bool window_area(ShellRuntime& runtime, std::string_view command, const CommandArgs& args, const Reply& reply) {
  MainWindow& window = runtime.window;
  if (command == "inner_size") return reply(value_reply(size_json(window.inner_size_physical()))), true;
  if (command == "outer_size") return reply(value_reply(size_json(window.outer_size_physical()))), true;
  if (command == "inner_position") return reply(value_reply(position_json(window.inner_position_physical()))), true;
  if (command == "outer_position") return reply(value_reply(position_json(window.outer_position_physical()))), true;
  if (command == "set_size") {
    std::uint32_t width = args.u32("width");
    std::uint32_t height = args.u32("height");
    // Each side is clamped to 1u << 20 = 1048576 before the cast, so a width of 4294967295 becomes
    // 1048576 rather than a negative int.
    window.set_inner_size_physical(QSize(static_cast<int>(std::min<std::uint32_t>(width, 1u << 20)),
                                         static_cast<int>(std::min<std::uint32_t>(height, 1u << 20))));
    return reply(CommandReply::null()), true;
  }
  if (command == "set_position") {
    std::int32_t x = args.i32("x");
    std::int32_t y = args.i32("y");
    window.set_outer_position_physical(QPoint(x, y));
    return reply(CommandReply::null()), true;
  }
  if (command == "close") {
    reply(CommandReply::null());
    // After the reply has left: closing the only window ends the program.
    QMetaObject::invokeMethod(&window, "close_approved", Qt::QueuedConnection);
    return true;
  }
  if (command == "internal_toggle_maximize") {
    window.isMaximized() ? window.showNormal() : window.showMaximized();
    return reply(CommandReply::null()), true;
  }
  if (command == "title") return reply(CommandReply::text(to_utf8(window.windowTitle()))), true;
  if (command == "scale_factor") return reply(value_reply(boost::json::value(window.scale_factor()))), true;
  if (command == "theme") return reply(CommandReply::text("light")), true;
  if (command == "get_all_windows") return reply(CommandReply::texts({window.label()})), true;
  // Scales the cursor position by the window's scale factor and truncates, so (100, 50) at 1.5
  // answers (150, 75).
  if (command == "cursor_position") {
    QPoint cursor = QCursor::pos();
    double scale = window.scale_factor();
    return reply(value_reply(position_json(QPoint(static_cast<int>(cursor.x() * scale),
                                                    static_cast<int>(cursor.y() * scale))))),
           true;
  }
  Qt::WindowFlags flags = window.windowFlags();
  if (command == "is_minimized") return reply(bool_reply(window.isMinimized())), true;
  if (command == "is_maximized") return reply(bool_reply(window.isMaximized())), true;
  if (command == "is_fullscreen") return reply(bool_reply(window.isFullScreen())), true;
  if (command == "is_focused") return reply(bool_reply(window.isActiveWindow())), true;
  if (command == "is_visible") return reply(bool_reply(window.isVisible())), true;
  if (command == "is_enabled") return reply(bool_reply(window.isEnabled())), true;
  if (command == "is_decorated") return reply(bool_reply(!flags.testFlag(Qt::FramelessWindowHint))), true;
  if (command == "is_always_on_top") return reply(bool_reply(flags.testFlag(Qt::WindowStaysOnTopHint))), true;
  // A window counts as resizable when its minimum and maximum sizes differ.
  if (command == "is_resizable") return reply(bool_reply(window.minimumSize() != window.maximumSize())), true;
  if (command == "is_maximizable" || command == "is_minimizable" || command == "is_closable") {
    return reply(bool_reply(true)), true;
  }
  return false;
}

// Listed for the page, but nothing in this program needs them.
bool unused_area(ShellRuntime&, std::string_view, const CommandArgs&, const Reply&) { return false; }

}  // namespace

// A non-object argument value also gives nothing, so arguments sent as [1] find no key.
const boost::json::value* optional_argument(const boost::json::value& arguments, std::string_view key) {
  const boost::json::object* object = arguments.if_object();
  if (object == nullptr) return nullptr;
  const boost::json::value* value = object->if_contains(key);
  if (value == nullptr || value->is_null()) return nullptr;
  return value;
}

// The unused names map to unused_area, whose every command gets the same not-supported reply as an
// unknown area.
std::vector<std::pair<std::string, AreaHandler>> builtin_areas() {
  return {
      {"app", app_area},         {"event", event_area},    {"window", window_area}, {"image", unused_area},
      {"menu", unused_area},     {"path", unused_area},    {"resources", unused_area},
      {"tray", unused_area},     {"webview", unused_area},
  };
}

}  // namespace pennaro
