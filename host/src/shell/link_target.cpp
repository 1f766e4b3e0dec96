#include "shell/link_target.hpp"

#include <array>

namespace pennaro {

namespace {

// \w of the pattern: ASCII letters, digits and the underscore.
bool is_word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// . of the pattern: anything but the two line terminators a byte can be.
bool is_any_character(char c) { return c != '\n' && c != '\r'; }

}  // namespace

// The pattern matched by hand, in constant stack and linear time: a regular-expression engine
// that recurses per character overflows the stack on a long target. Once a scheme has matched,
// "\w+" then ".+" holds exactly when the first character is a word character and the second
// exists and is not a line terminator (a longer "\w+" would need the second to be a word
// character, which is not a line terminator either).
bool is_openable_target(std::string_view target) {
  static constexpr std::array<std::string_view, 4> schemes = {"mailto:", "tel:", "http://", "https://"};
  for (std::string_view scheme : schemes) {
    if (!target.starts_with(scheme)) continue;
    std::string_view rest = target.substr(scheme.size());
    return rest.size() >= 2 && is_word_character(rest[0]) && is_any_character(rest[1]);
  }
  return false;
}

std::string open_refusal_text() {
  return "Scoped command argument at position 0 was found, but failed regex validation " +
         std::string(kOpenPattern);
}

}  // namespace pennaro
