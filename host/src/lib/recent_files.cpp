/*
 * Moves a path to the front of the recent list: every entry `same` matches is removed, the path is
 * put first, and the list is cut to fifteen.
 */
#include "lib/recent_files.hpp"

#include <algorithm>

namespace pennaro {

void push_recent_path(std::vector<std::string>& recent, const std::string& path, SamePath same) {
  std::erase_if(recent, [&](const std::string& entry) { return same(entry, path); });
  recent.insert(recent.begin(), path);
  if (recent.size() > max_recent_files) recent.resize(max_recent_files);
}

}  // namespace pennaro
