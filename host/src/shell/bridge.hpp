// The page's channel to the host: the program's commands, the built-in command
// areas behind the permission list, and the shell's events to the page.
#pragma once

#include "app_config/built_in_config.hpp"
#include "shell/shell_types.hpp"

#include <QObject>
#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWebEnginePage;

namespace pennaro {

class CommandWorker;

class Bridge : public QObject {
  Q_OBJECT
 public:
  // The program's commands run on `worker`, which must outlive every command posted to it.
  Bridge(const BuiltInConfig& config, MainWindow& window, QWebEnginePage& page, CommandHandler handler,
         CommandWorker& worker, const std::vector<Plugin>& plugins, QObject* parent);

  // The page's requests. Each answers through `replied` with the same id, in the order sent:
  // the program's commands run on the worker, a built-in runs once every command sent
  // before it has replied (one that waits for the user, a dialog, replies when closed).
  Q_INVOKABLE void invoke(int id, const QString& command, const QString& arguments_json);
  Q_INVOKABLE void call(int id, const QString& area, const QString& command, const QString& arguments_json);

  // Event subscriptions of the page (the event area).
  std::uint32_t add_listener(const std::string& event);
  void remove_listener(const std::string& event, std::uint32_t id);

  bool is_listening(const std::string& event) const { return listeners_.count(event) != 0; }
  // Sends an event to the page when it listens to that name.
  void emit_event(const std::string& event, const std::string& payload_json);

 signals:
  void replied(int id, bool ok, const QString& payload_json);
  // A successful reply that is one string, sent as that string.
  void replied_text(int id, const QString& text);
  void emitted(const QString& event, const QString& payload_json);

 private:
  struct Builtin {
    std::string area;
    std::string command;
    std::string arguments_json;
  };
  struct Request {
    int id = 0;
    std::optional<Builtin> builtin;     // a built-in call; else a command of the program
    std::uint64_t serial = 0;           // the command's number on the worker
    std::optional<CommandReply> reply;  // the command's reply, once it came
  };

  void command_done(std::uint64_t serial, CommandReply reply);
  void advance();
  void send_reply(int id, const CommandReply& reply);
  void run_builtin(int id, const std::string& area, const std::string& command, const std::string& arguments_json);

  const BuiltInConfig& config_;
  MainWindow& window_;
  QWebEnginePage& page_;
  CommandHandler handler_;
  CommandWorker& worker_;
  std::map<std::string, AreaHandler> areas_;
  std::map<std::string, std::set<std::uint32_t>> listeners_;
  std::uint32_t next_listener_ = 1;
  std::deque<Request> requests_;  // sent by the page, not yet answered or run, oldest first
  std::uint64_t next_serial_ = 1;
  bool advancing_ = false;
};

}  // namespace pennaro
