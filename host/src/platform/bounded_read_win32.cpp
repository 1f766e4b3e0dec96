/*
 * Reads a whole disk file under a size cap: the UTF-8 path is widened, the file opened with every
 * sharing mode so others may still write or delete it, handles that are not disk files turned
 * away, then 64 KiB chunks read until ReadFile gives zero bytes.
 */
#include "platform/bounded_read.hpp"

#include "platform/wide_text_win32.hpp"

#include <windows.h>

namespace pennaro {

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes) {
  const std::wstring wide = wide_from_utf8(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // Pipes, consoles and devices are not disk files.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  LARGE_INTEGER size;
  // Reserves only when the size query succeeds and fits the cap; the limit is enforced while
  // reading.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) <= max_bytes) {
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  std::uint8_t buffer[65536];
  for (;;) {
    DWORD got = 0;
    // Any read error or a total that would pass max_bytes fails the whole read.
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got > max_bytes - bytes.size()) {
      CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace pennaro
