// The PDF export needs FreeType, HarfBuzz, the image decoders and curl, which this build leaves
// out: its module brings no command, so the program's table holds every other one and
// export_pdf is unknown here.
#include "lib/export_pdf_command.hpp"

namespace pennaro {

std::span<const CommandEntry> export_pdf_commands() { return {}; }

}  // namespace pennaro
