// The `export_html` command.
#pragma once

#include "lib/dispatch.hpp"

#include <span>

namespace pennaro {

std::span<const CommandEntry> export_html_commands();

}  // namespace pennaro
