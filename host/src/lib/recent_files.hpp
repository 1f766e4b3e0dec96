// The list of recently used documents, most recent first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pennaro {

inline constexpr std::size_t max_recent_files = 15;

using SamePath = bool (*)(std::string_view, std::string_view);

// Moves `path` (kept exactly as given) to the front: every entry that is the same path by
// `same` goes, and the list is cut to its newest fifteen.
void push_recent_path(std::vector<std::string>& recent, const std::string& path, SamePath same);

}  // namespace pennaro
