// Where the system keeps the export's five typefaces.
#pragma once

#include <optional>
#include <string>

namespace pennaro {

// Arial in four styles and Consolas.
enum class FontStyle { regular, bold, italic, bold_italic, mono };

// The font file the system offers for that face, or nothing when it has none.
std::optional<std::string> system_font_file(FontStyle style);

}  // namespace pennaro
