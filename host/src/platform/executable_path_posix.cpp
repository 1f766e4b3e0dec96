#include "platform/executable_path.hpp"

#include "platform/utf8.hpp"

#include <unistd.h>

#include <cerrno>

namespace pennaro {

ExecutablePath executable_path() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {{}, errno};
    // A result that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return {to_valid_utf8(buffer), 0};
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace pennaro
