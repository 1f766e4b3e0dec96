// The `export_pdf` command.
#pragma once

#include "lib/dispatch.hpp"

#include <span>

namespace pennaro {

std::span<const CommandEntry> export_pdf_commands();

}  // namespace pennaro
