#include "html_export/export_files.hpp"

#include "platform/system_error.hpp"

#include <cerrno>
#include <cstdio>

namespace pennaro {

std::optional<std::string> write_whole_file(const std::string& path, std::string_view bytes) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return last_system_error_text();
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int write_error = errno;
  // Closing flushes the last buffer, so it can fail too.
  bool closed = std::fclose(file) == 0;
  if (!written) return system_error_text(write_error);
  if (!closed) return last_system_error_text();
  return std::nullopt;
}


}  // namespace pennaro
