// The fontconfig lookup behind the font files on systems that have it.
#pragma once

#include "platform/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <optional>
#include <string>

namespace pennaro {

// The face of the best match for the face in `config` that has the face's style and passes
// `fits`. Fontconfig always answers with some face; a regular face must not stand in for a
// missing bold one, which falls back to its standard font instead. A mono face is one that
// declares fixed spacing, or declares none and passes `fits` (which then checks its advances).
std::optional<FontFace> matching_font_file(FcConfig* config, FontStyle style, const FaceCheck& fits = {});

}  // namespace pennaro
