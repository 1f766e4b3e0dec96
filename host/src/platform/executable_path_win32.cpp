#include "platform/executable_path.hpp"

#include "platform/wide_text_win32.hpp"

#include <windows.h>

namespace pennaro {

ExecutablePath executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {{}, static_cast<int>(GetLastError())};
    // A path that fills the buffer was cut short (and ERROR_INSUFFICIENT_BUFFER is set).
    if (length < buffer.size()) {
      buffer.resize(length);
      return {utf8_from_wide(buffer), 0};
    }
    if (buffer.size() >= 32768) return {{}, ERROR_INSUFFICIENT_BUFFER};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace pennaro
