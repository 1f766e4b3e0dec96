/*
 * Holds the path checks that commands run before any file is touched. Every check returns the
 * refusal text, or none when the path passes; the file check first runs the NUL check.
 */
#include "lib/path_checks.hpp"

#include "platform/file_system.hpp"
#include "platform/path_rules.hpp"

#include <filesystem>

namespace pennaro {

std::optional<std::string> path_refusal(std::string_view path) {
  if (path_holds_nul(path)) return std::string(kPathHoldsNulText);
  return std::nullopt;
}

std::optional<std::string> file_path_refusal(std::string_view path) {
  if (std::optional<std::string> refusal = path_refusal(path)) return refusal;
  namespace fs = std::filesystem;
  std::error_code error;
  // The bytes are handed over as char8_t so std::filesystem reads them as UTF-8 and not in the
  // native narrow encoding.
  fs::file_status status =
      fs::status(fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size())), error);
  // A path that cannot be tested is left to the file call, which reports the system's error.
  if (error) return std::nullopt;
  // fs::status follows symbolic links, so the target's type decides. not_found and none pass
  // because the file may not exist yet; pipes, devices, sockets and unknown types are refused.
  switch (status.type()) {
    case fs::file_type::regular:
    case fs::file_type::directory:
    case fs::file_type::not_found:
    case fs::file_type::none:
      return std::nullopt;
    default:
      return std::string(kNotRegularFileText);
  }
}

// An absent path has nothing to check.
std::optional<std::string> path_refusal(const std::optional<std::string>& path) {
  return path ? path_refusal(std::string_view(*path)) : std::nullopt;
}

}  // namespace pennaro
