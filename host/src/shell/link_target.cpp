#include "shell/link_target.hpp"

#include <regex>

namespace pennaro {

bool is_openable_target(std::string_view target) {
  static const std::regex pattern{std::string(kOpenPattern), std::regex::ECMAScript};
  return std::regex_search(target.begin(), target.end(), pattern);
}

std::string open_refusal_text() {
  return "Scoped command argument at position 0 was found, but failed regex validation " +
         std::string(kOpenPattern);
}

}  // namespace pennaro
