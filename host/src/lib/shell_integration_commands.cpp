#include "lib/shell_integration_commands.hpp"

#include "platform/executable_path.hpp"
#include "platform/path_rules.hpp"
#include "platform/system_error.hpp"
#include "platform/user_registry.hpp"

#include <vector>

namespace pennaro {

std::string normalize_path_entry(std::string_view entry) {
  while (!entry.empty() && (entry.back() == '\\' || entry.back() == '/')) entry.remove_suffix(1);
  std::string form(entry);
  for (char& c : form) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return form;
}

std::optional<std::string> program_folder(std::string_view executable) {
  std::optional<std::string> parent = parent_path(executable);
  // The executable's path is absolute, so an empty parent means there is none to speak of.
  if (!parent || parent->empty()) return std::nullopt;
  return parent;
}

namespace {

std::vector<std::string_view> path_entries(std::string_view path) {
  std::vector<std::string_view> entries;
  for (std::size_t start = 0;;) {
    std::size_t end = path.find(';', start);
    entries.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> path_with_folder(std::string_view path, std::string_view folder) {
  const std::string wanted = normalize_path_entry(folder);
  for (std::string_view entry : path_entries(path)) {
    if (normalize_path_entry(entry) == wanted) return std::nullopt;
  }
  if (path.empty()) return std::string(folder);
  std::string result(path);
  if (result.back() != ';') result.push_back(';');
  return result.append(folder);
}

std::string path_without_folder(std::string_view path, std::string_view folder) {
  const std::string unwanted = normalize_path_entry(folder);
  std::string result;
  for (std::string_view entry : path_entries(path)) {
    if (entry.empty() || normalize_path_entry(entry) == unwanted) continue;
    if (!result.empty()) result.push_back(';');
    result.append(entry);
  }
  return result;
}

namespace {

constexpr std::string_view environment_key = "Environment";
constexpr std::string_view path_value = "Path";
constexpr std::string_view prog_id = "Pennaro.md";

// Both PATH commands start alike: the program folder, the open key and the current value.
struct UserPath {
  std::string folder;
  std::optional<UserKey> key;
  std::string text;
  RegistryValueType type = RegistryValueType::string;
};

struct UserPathOrFailure {
  std::optional<UserPath> path;
  std::string failure;
};

UserPathOrFailure open_user_path() {
  ExecutablePath executable = executable_path();
  if (executable.error != 0) return {std::nullopt, system_error_text(executable.error)};
  std::optional<std::string> folder = program_folder(executable.path);
  if (!folder) return {std::nullopt, "Pas de répertoire parent"};
  OpenedKey opened = open_user_key(environment_key);
  if (!opened.key) return {std::nullopt, "Ouverture HKCU\\Environment : " + system_error_text(opened.error)};
  StoredText stored = read_string_value(*opened.key, path_value);
  // A value that cannot be read as text is left exactly as it is.
  if (stored.outcome == StoredText::Outcome::failed) {
    return {std::nullopt, "Lecture PATH : " + system_error_text(stored.error)};
  }
  UserPath path{std::move(*folder), std::move(opened.key), std::move(stored.text), RegistryValueType::string};
  // An expandable value stays expandable, so its %VARIABLES% keep working; a list stays a list.
  if (stored.outcome == StoredText::Outcome::found) path.type = stored.type;
  return {std::move(path), {}};
}

// Writes the new value and tells running programs; empty on success, else the failure text.
std::string write_user_path(const UserPath& path, std::string_view text) {
  int error = set_string_value(*path.key, path_value, text, path.type);
  if (error != 0) return "Écriture PATH : " + system_error_text(error);
  broadcast_environment_change();
  return {};
}

CommandReply add_to_path(const CommandArgs&) {
  UserPathOrFailure opened = open_user_path();
  if (!opened.path) return CommandReply::failure(std::move(opened.failure));
  const UserPath& path = *opened.path;
  std::optional<std::string> updated = path_with_folder(path.text, path.folder);
  if (!updated) return CommandReply::text("Déjà dans le PATH : " + path.folder);
  // The list cannot hold such a folder as one entry: its pieces would become entries of
  // their own, possibly relative ones that other folders could answer for.
  if (path.folder.find(';') != std::string::npos) {
    return CommandReply::failure("Le dossier du programme contient « ; » et ne peut pas entrer dans le PATH : " +
                                 path.folder);
  }
  if (std::string failure = write_user_path(path, *updated); !failure.empty()) {
    return CommandReply::failure(std::move(failure));
  }
  return CommandReply::text(
      "Ajouté au PATH utilisateur :\n" + path.folder +
      "\n\nLes nouveaux terminaux verront le changement immédiatement. Pour les terminaux déjà ouverts, "
      "fermez-les et rouvrez-les.");
}

CommandReply remove_from_path(const CommandArgs&) {
  UserPathOrFailure opened = open_user_path();
  if (!opened.path) return CommandReply::failure(std::move(opened.failure));
  const UserPath& path = *opened.path;
  // Written also when nothing was removed: the empty entries go all the same.
  if (std::string failure = write_user_path(path, path_without_folder(path.text, path.folder)); !failure.empty()) {
    return CommandReply::failure(std::move(failure));
  }
  return CommandReply::text("Retiré du PATH utilisateur :\n" + path.folder);
}

struct AssociationEntry {
  std::string key;
  std::string_view name;
  std::string data;
};

CommandReply register_md_association(const CommandArgs&) {
  ExecutablePath executable = executable_path();
  if (executable.error != 0) return CommandReply::failure(system_error_text(executable.error));
  const std::string quoted = "\"" + executable.path + "\"";
  const AssociationEntry entries[] = {
      {"Software\\Classes\\Pennaro.md", "", "Document Markdown (Pennaro)"},
      {"Software\\Classes\\Pennaro.md\\DefaultIcon", "", quoted + ",0"},
      {"Software\\Classes\\Pennaro.md\\shell\\open\\command", "", quoted + " \"%1\""},
      {"Software\\Classes\\.md", "", std::string(prog_id)},
      {"Software\\Classes\\.md\\OpenWithProgids", prog_id, ""},
  };
  // The entries written before a failure stay; the shell is not told of the change.
  for (const AssociationEntry& entry : entries) {
    OpenedKey opened = create_user_key(entry.key);
    if (!opened.key) return CommandReply::failure(system_error_text(opened.error));
    if (int error = set_string_value(*opened.key, entry.name, entry.data); error != 0) {
      return CommandReply::failure(system_error_text(error));
    }
  }
  return CommandReply::null();
}

constexpr CommandEntry entries[] = {
    {"register_md_association", register_md_association},
    {"add_to_path", add_to_path},
    {"remove_from_path", remove_from_path},
};

}  // namespace

std::span<const CommandEntry> shell_integration_commands() { return entries; }

}  // namespace pennaro
