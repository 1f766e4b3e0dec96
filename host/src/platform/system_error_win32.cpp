#include "platform/system_error.hpp"

#include "platform/wide_text_win32.hpp"

#include <windows.h>

namespace pennaro {

std::string system_error_text(int error_number) {
  auto code = static_cast<DWORD>(error_number);
  LPWSTR buffer = nullptr;
  // The message in the user's language, as the system words it.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring message;
  if (length != 0 && buffer != nullptr) message.assign(buffer, length);
  LocalFree(buffer);
  // The system ends its messages with a line break.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) message = L"Unknown error " + std::to_wstring(code);
  return utf8_from_wide(message) + " (os error " + std::to_string(code) + ")";
}

std::string last_system_error_text() { return system_error_text(static_cast<int>(GetLastError())); }

}  // namespace pennaro
