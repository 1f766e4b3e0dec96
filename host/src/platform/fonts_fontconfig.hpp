// The fontconfig lookup behind the font files on systems that have it.
#pragma once

#include "platform/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>

namespace pennaro {

// The file of the best match for the face in `config`, when that match has the face's style.
// Fontconfig always answers with some face; a regular face must not stand in for a missing
// bold one, which falls back to its standard font instead.
std::optional<std::string> matching_font_file(FcConfig* config, FontStyle style);

}  // namespace pennaro
