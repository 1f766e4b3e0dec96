// Pennaro's entry point: configures the application shell, builds the compiled
// application context and runs the main window until it closes.
#include "app_config/asset_table.hpp"
#include "app_config/built_in_config.hpp"
#include "lib/dispatch.hpp"
#include "platform/command_line.hpp"
#include "shell/app_builder.hpp"
#include "shell/large_stack_thread.hpp"
#include "shell/plugins.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << '\n';
  std::exit(EXIT_FAILURE);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pennaro;
  // Kept before the shell sees argv: the document to open is the first argument as given.
  set_command_line(argc, argv);

  AppBuilder builder = AppBuilder::with_defaults();
  builder.plugin(dialog_plugin())
      .plugin(link_opener_plugin())
      .setup([]() -> std::optional<std::string> { return std::nullopt; })
      .command_handler(dispatch_command);

  std::optional<BuiltInConfig> context;
  if (std::optional<std::string> failure = run_on_large_stack([&] { context = build_built_in_config(asset_records()); })) {
    fatal(*failure);
  }

  if (std::optional<std::string> failure = builder.run(*context, argc, argv)) {
    fatal("error while running Pennaro: " + *failure);
  }
  return EXIT_SUCCESS;
}
