#include "lib/config_store.hpp"

#include "lib/config_text.hpp"
#include "platform/path_rules.hpp"
#include "platform/app_data_folder.hpp"
#include "platform/file_system.hpp"

namespace pennaro {

namespace {

std::optional<std::string> config_folder() {
  std::optional<std::string> roaming = roaming_app_data_folder();
  if (!roaming) return std::nullopt;
  return join_path(*roaming, "Pennaro");
}

}  // namespace

std::optional<std::string> config_path() {
  std::optional<std::string> folder = config_folder();
  if (!folder) return std::nullopt;
  return join_path(*folder, "config.json");
}

Config load_config() {
  std::optional<std::string> path = config_path();
  if (!path) return default_config();
  FileContent content = read_whole_file(*path);
  if (content.error != 0) return default_config();
  // The parser checks UTF-8 itself: outside strings only ASCII is well-formed JSON.
  std::optional<Config> config = parse_config_text(content.bytes);
  return config ? std::move(*config) : default_config();
}

void save_config(const Config& config) {
  std::optional<std::string> folder = config_folder();
  if (!folder) return;
  create_folders(*folder);  // on failure the write below fails too, and is dropped the same way
  // As documents are saved: through a new file renamed over the old one, so a failure part-way
  // keeps the old settings whole, but in place where a rename cannot serve (a folder that
  // takes no new file, a file with other names).
  write_file_keeping_old_on_failure(join_path(*folder, "config.json"), config_file_text(config));
}

}  // namespace pennaro
