// The full path of the running program.
#pragma once

#include <string>

namespace pennaro {

struct ExecutablePath {
  std::string path;  // UTF-8; a character that is not text becomes U+FFFD
  int error = 0;     // system error number when the path could not be obtained
};

ExecutablePath executable_path();

}  // namespace pennaro
