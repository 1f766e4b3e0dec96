// Where config.json lives, and loading and saving it whole. Neither ever fails visibly:
// a missing or damaged file loads as the defaults, and a save that fails is dropped.
#pragma once

#include "lib/config.hpp"

#include <optional>
#include <string>

namespace pennaro {

// Full path of config.json, or none when the user's application-data folder is unknown.
std::optional<std::string> config_path();

Config load_config();

// Written to a temporary file beside config.json and renamed over it, so a failed save
// leaves the previous file whole.
void save_config(const Config& config);

}  // namespace pennaro
