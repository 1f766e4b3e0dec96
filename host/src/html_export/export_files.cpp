#include "html_export/export_files.hpp"

#include "platform/file_system.hpp"

namespace pennaro {

std::optional<std::string> write_whole_file(const std::string& path, std::string_view bytes) {
  // The platform's own write: wide paths on Windows, so any name the user chose can be written.
  if (int error = write_file_in_place(path, bytes); error != 0) return file_error_text(error);
  return std::nullopt;
}


}  // namespace pennaro
