// The per-user folder under which the program keeps its configuration.
#pragma once

#include <optional>
#include <string>

namespace pennaro {

// UTF-8 path of the user's roaming application-data folder, or none when it cannot be found.
std::optional<std::string> roaming_app_data_folder();

}  // namespace pennaro
