// The system's error texts, in the form commands reply with.
#pragma once

#include <string>

namespace pennaro {

// The system's message for `error_number` followed by " (os error N)".
std::string system_error_text(int error_number);

// The same for the current errno.
std::string last_system_error_text();

}  // namespace pennaro
