// The stand-in for the current user's registry: one text file in the configuration folder,
// read anew for every operation and replaced whole (temporary file and rename) for every
// change, so a failed write leaves the previous file as it was.
//
// Layout, one entry a line, fields separated by tabs, "\" escaping tab, line feed, carriage
// return, NUL and itself:
//   key    <sub-key path>
//   value  <type number> <name> <data>      (a value of the key above it)
#include "platform/user_registry.hpp"

#include "platform/app_data_folder.hpp"
#include "platform/file_system.hpp"
#include "platform/path_rules.hpp"
#include "platform/registry_text.hpp"

#include <cerrno>
#include <charconv>
#include <vector>

namespace pennaro {

// Here the errors are errno values.
const int registry_value_not_text_error = EINVAL;
const int registry_not_found_error = ENOENT;

// A handle holds only the key's path and nothing stays open. Every operation reloads the file and
// looks the path up again.
struct UserKey::Handle {
  std::string path;
};

UserKey::UserKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
UserKey::~UserKey() = default;
UserKey::UserKey(UserKey&&) noexcept = default;
UserKey& UserKey::operator=(UserKey&&) noexcept = default;

namespace {

// The type stays a raw number, so a value of any type read from the file survives a load and save
// unchanged.
struct StoredValue {
  std::string name;
  std::uint32_t type = 0;
  std::string data;
};

// The path is the backslash-separated sub-key and is compared without case.
struct StoredKey {
  std::string path;
  std::vector<StoredValue> values;
};

// Keys keep their file order. Each parent that add_key creates has its own entry, but profile keys
// may have none.
struct Store {
  std::vector<StoredKey> keys;
};

struct LoadedStore {
  Store store;
  int error = 0;
};

// Keys that every user profile has from the start.
constexpr std::string_view profile_keys[] = {"Environment", "Software", "Software\\Classes"};

// Key and value names compare without regard to ASCII case, as the registry's do.
bool same_name(std::string_view a, std::string_view b) {
  // The comparison is byte by byte and folds only A to Z. Non-ASCII bytes must match exactly.
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// With no roaming folder known, load_store and save_store report ENOENT.
std::optional<std::string> store_folder() {
  std::optional<std::string> roaming = roaming_app_data_folder();
  if (!roaming) return std::nullopt;
  return join_path(*roaming, "Pennaro");
}

// After escaping, a field never holds a tab or a line feed, so splitting on '\n' and then '\t'
// recovers it. For example, "a<tab>b" is written as "a\tb".
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out.push_back(c);
    }
  }
}

// This reverses append_escaped. A lone trailing backslash or an unknown escape invalidates the
// field, and with it the whole store.
std::optional<std::string> unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text.push_back(field[i]);
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\': text.push_back('\\'); break;
      case 't': text.push_back('\t'); break;
      case 'n': text.push_back('\n'); break;
      case 'r': text.push_back('\r'); break;
      case '0': text.push_back('\0'); break;
      default: return std::nullopt;
    }
  }
  return text;
}

// The result always has at least one field: empty input gives one empty field, and "a<tab><tab>b"
// gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// Each value line belongs to the nearest key line above it. A value before any key, a wrong field
// count, a bad number or a bad escape rejects the whole text. Empty lines are skipped, so the
// final line feed is harmless.
std::optional<Store> parse_store(std::string_view text) {
  Store store;
  for (std::string_view line : split(text, '\n')) {
    if (line.empty()) continue;
    std::vector<std::string_view> fields = split(line, '\t');
    // fields[0] always exists, because split returns at least one field.
    if (fields[0] == "key" && fields.size() == 2) {
      std::optional<std::string> path = unescaped(fields[1]);
      if (!path || path->empty()) return std::nullopt;
      store.keys.push_back({std::move(*path), {}});
    } else if (fields[0] == "value" && fields.size() == 4 && !store.keys.empty()) {
      StoredValue value;
      // The number must use the whole field: "7x", an empty field, or a number too large for 32
      // bits is rejected.
      auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), value.type);
      if (error != std::errc() || end != fields[1].data() + fields[1].size()) return std::nullopt;
      std::optional<std::string> name = unescaped(fields[2]);
      std::optional<std::string> data = unescaped(fields[3]);
      if (!name || !data) return std::nullopt;
      value.name = std::move(*name);
      value.data = std::move(*data);
      store.keys.back().values.push_back(std::move(value));
    } else {
      return std::nullopt;
    }
  }
  return store;
}

// Every key and value line ends with a line feed, which matches what parse_store reads back.
std::string store_text(const Store& store) {
  std::string text;
  for (const StoredKey& key : store.keys) {
    text += "key\t";
    append_escaped(text, key.path);
    text += '\n';
    for (const StoredValue& value : key.values) {
      text += "value\t" + std::to_string(value.type) + '\t';
      append_escaped(text, value.name);
      text += '\t';
      append_escaped(text, value.data);
      text += '\n';
    }
  }
  return text;
}

// A missing file is not an error: the result is an empty store with error 0, and the first change
// creates the file.
LoadedStore load_store() {
  std::optional<std::string> folder = store_folder();
  if (!folder) return {{}, ENOENT};
  FileContent content = read_whole_file(join_path(*folder, "user_registry.txt"));
  if (content.error == ENOENT) return {};
  if (content.error != 0) return {{}, content.error};
  std::optional<Store> store = parse_store(content.bytes);
  // A damaged store is reported rather than rewritten, so no value in it is lost.
  if (!store) return {{}, EBADMSG};
  return {std::move(*store), 0};
}

int save_store(const Store& store) {
  std::optional<std::string> folder = store_folder();
  if (!folder) return ENOENT;
  // The folder is created on every save, so a deleted configuration folder comes back.
  if (int error = create_folders(*folder); error != 0) return error;
  return replace_file(join_path(*folder, "user_registry.txt"), store_text(store));
}

// Returns the first key whose path matches without case. The pointer points into store.keys, so
// pushing another key invalidates it.
StoredKey* find_key(Store& store, std::string_view path) {
  for (StoredKey& key : store.keys) {
    if (same_name(key.path, path)) return &key;
  }
  return nullptr;
}

// Profile keys count as present even when the file has no entry for them.
bool is_profile_key(std::string_view path) {
  for (std::string_view key : profile_keys) {
    if (same_name(key, path)) return true;
  }
  return false;
}

// Rejects an empty path and any empty component. "Software\\X" passes; "a\\\\b", "\\a" and "a\\"
// fail.
bool well_formed_path(std::string_view path) {
  if (path.empty()) return false;
  for (std::string_view part : split(path, '\\')) {
    if (part.empty()) return false;
  }
  return true;
}

// Adds the key and its missing parents; true when anything was added.
bool add_key(Store& store, std::string_view path) {
  bool added = false;
  // Checks every prefix that ends before a backslash, then the whole path. For "Software\\A\\B" it
  // checks "Software" (a profile key, skipped), then "Software\\A", then "Software\\A\\B", so
  // parents come before their children.
  for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    // On the last pass end is npos and substr returns the whole path.
    std::string_view prefix = path.substr(0, end);
    if (find_key(store, prefix) == nullptr && !is_profile_key(prefix)) {
      store.keys.push_back({std::string(prefix), {}});
      added = true;
    }
    if (end == std::string_view::npos) return added;
  }
}

UserKey key_handle(std::string_view path) { return UserKey(std::make_unique<UserKey::Handle>(UserKey::Handle{std::string(path)})); }

}  // namespace

// The file is rewritten only when a key was added, so creating an existing key leaves it
// untouched. A damaged or unreadable store fails the call.
OpenedKey create_user_key(std::string_view sub_key) {
  if (!well_formed_path(sub_key)) return {std::nullopt, EINVAL};
  LoadedStore loaded = load_store();
  if (loaded.error != 0) return {std::nullopt, loaded.error};
  if (add_key(loaded.store, sub_key)) {
    if (int error = save_store(loaded.store); error != 0) return {std::nullopt, error};
  }
  return {key_handle(sub_key), 0};
}

OpenedKey open_user_key(std::string_view sub_key) {
  if (!well_formed_path(sub_key)) return {std::nullopt, EINVAL};
  LoadedStore loaded = load_store();
  if (loaded.error != 0) return {std::nullopt, loaded.error};
  // A profile key opens even without its own entry.
  if (find_key(loaded.store, sub_key) == nullptr && !is_profile_key(sub_key)) return {std::nullopt, ENOENT};
  return {key_handle(sub_key), 0};
}

int set_string_value(const UserKey& key, std::string_view name, std::string_view data, RegistryValueType type) {
  LoadedStore loaded = load_store();
  if (loaded.error != 0) return loaded.error;
  const std::string& path = key.handle().path;
  StoredKey* stored = find_key(loaded.store, path);
  if (stored == nullptr) {
    // A key deleted since it was opened cannot take values; a profile key is always there.
    if (!is_profile_key(path)) return ENOENT;
    // A profile key gets its own entry when it takes its first value.
    loaded.store.keys.push_back({path, {}});
    stored = &loaded.store.keys.back();
  }
  // The data is stored in registry form: a multi-string holds NULs and one extra NUL at its end.
  StoredValue value{std::string(name), static_cast<std::uint32_t>(type), registry_text_to_store(data, type)};
  bool replaced = false;
  for (StoredValue& existing : stored->values) {
    if (same_name(existing.name, name)) {
      // The earlier spelling of the name stays: setting "PATH" over an existing "Path" keeps
      // "Path".
      value.name = existing.name;
      existing = std::move(value);
      replaced = true;
      break;
    }
  }
  if (!replaced) stored->values.push_back(std::move(value));
  // The whole store is written again even when the value did not change.
  return save_store(loaded.store);
}

StoredText read_string_value(const UserKey& key, std::string_view name) {
  StoredText result;
  LoadedStore loaded = load_store();
  if (loaded.error != 0) {
    result.outcome = StoredText::Outcome::failed;
    result.error = loaded.error;
    return result;
  }
  StoredKey* stored = find_key(loaded.store, key.handle().path);
  // A key with no entry reads as absent; the default result says so.
  if (stored == nullptr) return result;
  for (const StoredValue& value : stored->values) {
    if (!same_name(value.name, name)) continue;
    // Any stored number casts, so the check below rejects types other than the three text types.
    auto type = static_cast<RegistryValueType>(value.type);
    if (type != RegistryValueType::string && type != RegistryValueType::expandable_string &&
        type != RegistryValueType::multi_string) {
      result.outcome = StoredText::Outcome::failed;
      result.error = registry_value_not_text_error;
      return result;
    }
    result.outcome = StoredText::Outcome::found;
    result.type = type;
    // Turns the stored NULs back into the line-feed form and drops the trailing ones.
    result.text = finish_registry_text(value.data, type);
    return result;
  }
  return result;
}

// Nothing here is told about environment changes, so the call does nothing.
void broadcast_environment_change() {}

}  // namespace pennaro
