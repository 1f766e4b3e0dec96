// The commands over config.json: recent files, session, theme, preferences, outline state,
// window geometry and the whole record. Each loads the file anew; each change saves it whole.
#pragma once

#include "lib/dispatch.hpp"

#include <span>

namespace pennaro {

std::span<const CommandEntry> settings_commands();

}  // namespace pennaro
