#include "shell/bridge.hpp"

#include "lib/argument_json.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/builtin_areas.hpp"
#include "shell/command_worker.hpp"
#include "shell/main_window.hpp"
#include "shell/qt_text.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QWebEnginePage>


namespace pennaro {
Bridge::Bridge(const BuiltInConfig& config, MainWindow& window, QWebEnginePage& page, CommandHandler handler,
               CommandWorker& worker, const std::vector<Plugin>& plugins, QObject* parent)
    : QObject(parent), config_(config), window_(window), page_(page), handler_(std::move(handler)), worker_(worker) {
  for (auto& [area, area_handler] : builtin_areas()) areas_[area] = area_handler;
  for (const Plugin& plugin : plugins) areas_[plugin.area] = plugin.handler;
}

void Bridge::invoke(int id, const QString& command, const QString& arguments_json) {
  std::string name = to_utf8(command);
  Request& request = requests_.emplace_back();
  request.id = id;
  // The page never leaves the program's origin; should anything else be shown, it reaches nothing.
  if (!is_own_origin(page_.url())) {
    request.reply = CommandReply::failure("Command " + name + " is only available to the program's own page");
  } else if (!handler_) {
    request.reply = CommandReply::failure("Command " + name + " not found");
  } else {
    // The worker runs the commands one at a time in the order they came; each answer comes
    // back to this thread. The bridge outlives every job posted to the worker.
    std::uint64_t serial = request.serial = next_serial_++;
    worker_.post([this, serial, name = std::move(name), arguments = to_utf8(arguments_json)] {
      std::optional<CommandReply> reply = handler_(name, arguments);
      CommandReply answer = reply ? std::move(*reply) : CommandReply::failure("Command " + name + " not found");
      QMetaObject::invokeMethod(
          this, [this, serial, answer = std::move(answer)]() mutable { command_done(serial, std::move(answer)); },
          Qt::QueuedConnection);
    });
  }
  advance();
}

void Bridge::call(int id, const QString& area, const QString& command, const QString& arguments_json) {
  Request& request = requests_.emplace_back();
  request.id = id;
  request.builtin = Builtin{to_utf8(area), to_utf8(command), to_utf8(arguments_json)};
  advance();
}

void Bridge::command_done(std::uint64_t serial, CommandReply reply) {
  for (Request& request : requests_) {
    if (!request.builtin && request.serial == serial) {
      request.reply = std::move(reply);
      break;
    }
  }
  advance();
}

void Bridge::advance() {
  // A built-in that opened a nested event loop must not see later requests overtake it.
  if (advancing_) return;
  advancing_ = true;
  // Everything leaves in the order the page sent it, as when commands ran on this thread:
  // a built-in sent after a command runs once that command has replied.
  while (!requests_.empty()) {
    Request& front = requests_.front();
    if (front.builtin) {
      Request request = std::move(front);
      requests_.pop_front();
      run_builtin(request.id, request.builtin->area, request.builtin->command, request.builtin->arguments_json);
    } else if (front.reply) {
      Request request = std::move(front);
      requests_.pop_front();
      send_reply(request.id, *request.reply);
    } else {
      break;  // its command is still running
    }
  }
  advancing_ = false;
}

void Bridge::run_builtin(int id, const std::string& area, const std::string& command,
                         const std::string& arguments_json) {
  // Only the main window's own page reaches the built-ins, and only those on the list.
  bool from_own_page = is_own_origin(page_.url());
  if (!config_.allows(area, command, window_.label(), from_own_page)) {
    send_reply(id, CommandReply::failure(area + "." + command + " not allowed"));
    return;
  }
  auto found = areas_.find(area);
  if (found == areas_.end() || !found->second) {
    send_reply(id, not_supported(area, command));
    return;
  }

  // Read as the program's commands read theirs (a lone surrogate in a message is U+FFFD);
  // text that is not JSON reaches the area as no arguments.
  auto parsed = parse_arguments(arguments_json);
  boost::json::value arguments = nullptr;
  if (auto* value = std::get_if<boost::json::value>(&parsed)) arguments = std::move(*value);
  CommandArgs args(command, arguments);

  QPointer<Bridge> self(this);
  Reply reply = [self, id](CommandReply answer) {
    if (self) self->send_reply(id, answer);
  };
  ShellRuntime runtime{config_, window_, *this, arguments};
  try {
    if (!found->second(runtime, command, args, reply)) reply(not_supported(area, command));
  } catch (const ArgumentRefused& refused) {
    reply(CommandReply::failure(refused.what()));
  }
}

std::uint32_t Bridge::add_listener(const std::string& event) {
  std::uint32_t id = next_listener_++;
  listeners_[event].insert(id);
  return id;
}

void Bridge::remove_listener(const std::string& event, std::uint32_t id) {
  auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  found->second.erase(id);
  if (found->second.empty()) listeners_.erase(found);
}

void Bridge::emit_event(const std::string& event, const std::string& payload_json) {
  if (listeners_.find(event) == listeners_.end()) return;
  emit emitted(to_qstring(event), to_qstring(payload_json));
}

void Bridge::send_reply(int id, const CommandReply& reply) {
  if (reply.ok && reply.is_text) {
    emit replied_text(id, to_qstring(reply.payload));
    return;
  }
  emit replied(id, reply.ok, to_qstring(reply.json_text()));
}

}  // namespace pennaro
