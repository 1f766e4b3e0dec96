// resolve_wikilink and list_md_siblings: documents beside the open one.
#pragma once

#include "lib/dispatch.hpp"

#include <optional>
#include <span>
#include <string>

namespace pennaro {

// The folder that links of the document at `current` are relative to: its parent, or the
// process's current folder for a document without one; none when that is unknown too.
std::optional<std::string> base_folder(const std::optional<std::string>& current);

// The document a link names: ".md" added unless the name already ends with it in any case.
std::string wikilink_file_name(const std::string& href);

std::span<const CommandEntry> wikilink_commands();

}  // namespace pennaro
