/*
 * Finds the per-user configuration folder: XDG_CONFIG_HOME when it is absolute, else the home
 * folder plus .config, the home folder coming from HOME or, when that is unset or empty, the
 * password entry of the real user id.
 */
#include "platform/app_data_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pennaro {

namespace {

std::optional<std::string> home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home);
  // sysconf gives -1 when the system sets no bound; 16384 bytes are used then.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  if (found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
  return std::string(found->pw_dir);
}

}  // namespace

// The XDG base directory rules: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::optional<std::string> roaming_app_data_folder() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && config_home[0] == '/') return std::string(config_home);
  std::optional<std::string> home = home_folder();
  if (!home) return std::nullopt;
  // The slash is added only when missing, so HOME=/ gives /.config rather than //.config.
  if (home->back() != '/') home->push_back('/');
  return *home + ".config";
}

}  // namespace pennaro
