// What the shell's built-in command areas and plugins are made of.
#pragma once

#include "lib/dispatch.hpp"

#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

struct BuiltInConfig;
class MainWindow;
class Bridge;

// Sends the one reply of a built-in call; may be called later (dialogs answer when closed).
using Reply = std::function<void(CommandReply)>;

// What a built-in command can reach while it runs.
struct ShellRuntime {
  const BuiltInConfig& config;
  MainWindow& window;
  Bridge& bridge;
  const boost::json::value& arguments;  // the whole argument value, for keys that may be absent
};

// Runs `command` of one area and replies once; answers false when the area has no such command.
using AreaHandler =
    std::function<bool(ShellRuntime& runtime, std::string_view command, const CommandArgs& args, const Reply& reply)>;

// A plugin adds a command area and a script that runs at every page load, before the page's module.
struct Plugin {
  std::string area;
  std::string script;
  AreaHandler handler;
};

// The program's own commands: nothing for an unknown name, else exactly one reply.
using CommandHandler = std::function<std::optional<CommandReply>(std::string_view name, std::string_view arguments_json)>;

// Runs once the shell is set up; an error text stops the start.
using SetupHook = std::function<std::optional<std::string>()>;

// The reply for a listed command this program has no use for.
inline CommandReply not_supported(std::string_view area, std::string_view command) {
  return CommandReply::failure(std::string(area) + "." + std::string(command) + " is not supported by Pennaro");
}

}  // namespace pennaro
