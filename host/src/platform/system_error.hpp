// The system's error texts, in the form commands reply with.
#pragma once

#include <string>

namespace pennaro {

// The system's message for `error_number` followed by " (os error N)".
std::string system_error_text(int error_number);

// The same for the calling thread's last error: errno, or GetLastError() on Windows.
std::string last_system_error_text();

}  // namespace pennaro
