// The two exports need the parser and the PDF libraries, which this build leaves out: their
// modules bring no commands, so the program's table holds every other one and their names
// are unknown here.
#include "lib/export_html_command.hpp"
#include "lib/export_pdf_command.hpp"

namespace pennaro {

std::span<const CommandEntry> export_html_commands() { return {}; }
std::span<const CommandEntry> export_pdf_commands() { return {}; }

}  // namespace pennaro
