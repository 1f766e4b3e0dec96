// Which targets the link opener hands to the system: web, mail and telephone addresses.
#pragma once

#include <string>
#include <string_view>

namespace pennaro {

// Matched from the start: the scheme, a word character, then at least one more character.
inline constexpr std::string_view kOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

bool is_openable_target(std::string_view target);

// The refusal for a target outside the pattern; the target is the command's first argument.
std::string open_refusal_text();

}  // namespace pennaro
