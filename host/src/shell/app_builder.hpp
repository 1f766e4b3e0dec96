// The application shell's entry: plugins, set-up hook and command handler, then run.
#pragma once

#include "app_config/built_in_config.hpp"
#include "shell/shell_types.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pennaro {

class AppBuilder {
 public:
  static AppBuilder with_defaults();

  AppBuilder& plugin(Plugin plugin);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& command_handler(CommandHandler handler);

  // Creates the main window from the context, serves its page and runs the event loop
  // until the window closes. Nothing on a normal end; the shell's error description otherwise.
  std::optional<std::string> run(const BuiltInConfig& context, int& argc, char** argv);

 private:
  std::vector<Plugin> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
};

}  // namespace pennaro
