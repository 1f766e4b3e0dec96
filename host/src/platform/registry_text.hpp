// Decoding of the registry's text data, shared by every system's store.
#pragma once

#include "platform/user_registry.hpp"

#include <string>
#include <string_view>

namespace pennaro {

// Raw value bytes as UTF-16 little-endian code units (an odd last byte ignored), unpaired
// surrogates as U+FFFD, as UTF-8 text; then finished by finish_registry_text.
std::string decode_registry_utf16(std::string_view bytes, RegistryValueType type);

// Trailing NULs removed; in a multi-string every other NUL becomes a line feed.
std::string finish_registry_text(std::string text, RegistryValueType type);

// The text a value of `type` holds for `data`, before the one terminating NUL of the system
// call: a multi-string's line feeds become NULs and its list ends with one more NUL.
std::string registry_text_to_store(std::string_view data, RegistryValueType type);

}  // namespace pennaro
