// read_file, write_file and initial_file: documents on disk and on the command line.
#pragma once

#include "lib/dispatch.hpp"

#include <span>

namespace pennaro {

std::span<const CommandEntry> document_commands();

}  // namespace pennaro
