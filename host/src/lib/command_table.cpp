// The program's command table, gathered from the modules that own the bodies.
// Each module exposes its entries; a name is unknown until its body exists.
#include "lib/dispatch.hpp"
#include "lib/document_commands.hpp"
#include "lib/export_html_command.hpp"
#include "lib/export_pdf_command.hpp"
#include "lib/settings_commands.hpp"
#include "lib/shell_integration_commands.hpp"
#include "lib/wikilink_commands.hpp"

#include <vector>

namespace pennaro {

std::span<const CommandEntry> command_table() {
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> all;
    for (std::span<const CommandEntry> module : std::initializer_list<std::span<const CommandEntry>>{
             document_commands(),
             settings_commands(),
             wikilink_commands(),
             export_html_commands(),
             export_pdf_commands(),
             shell_integration_commands(),
         }) {
      all.insert(all.end(), module.begin(), module.end());
    }
    return all;
  }();
  return table;
}

}  // namespace pennaro
