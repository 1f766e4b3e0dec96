// config.json's text: reading it strictly, writing it in its fixed layouts.
#pragma once

#include "lib/config.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// The record a config.json text holds, or none when the text breaks any reading rule
// (the caller then takes the whole default record; nothing read before the fault is kept).
std::optional<Config> parse_config_text(std::string_view text);

// The indented layout of the file: two spaces a level, no line feed after the closing brace.
std::string config_file_text(const Config& config);

// The same object with no white space outside strings (the get_config reply).
std::string config_compact_text(const Config& config);

}  // namespace pennaro
