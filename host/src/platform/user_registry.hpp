// String values under the current user's registry keys. Windows keeps them in the registry
// itself; elsewhere a small store of our own in the configuration folder stands in for it,
// with the same value types, the same "not found" answers and the same error numbers where
// the system has them. Errors are system error numbers, 0 meaning success.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// The registry's own type numbers, so a value keeps its type across systems.
enum class RegistryValueType : std::uint32_t {
  string = 1,             // REG_SZ
  expandable_string = 2,  // REG_EXPAND_SZ
  multi_string = 7,       // REG_MULTI_SZ: its texts are separated by line feeds here
};

// The error a read reports for a value that is not text, and for a missing key or value.
extern const int registry_value_not_text_error;
extern const int registry_not_found_error;

// An open key under HKEY_CURRENT_USER, closed when the object goes.
class UserKey {
 public:
  struct Handle;
  explicit UserKey(std::unique_ptr<Handle> handle);
  ~UserKey();
  UserKey(UserKey&&) noexcept;
  UserKey& operator=(UserKey&&) noexcept;

  Handle& handle() const { return *handle_; }

 private:
  std::unique_ptr<Handle> handle_;
};

struct OpenedKey {
  std::optional<UserKey> key;
  int error = 0;
};

// Creates the sub-key (and its missing parents), or opens it when it exists, for all access.
OpenedKey create_user_key(std::string_view sub_key);

// Opens an existing sub-key for reading and writing; a missing key is not created.
OpenedKey open_user_key(std::string_view sub_key);

// Writes `data` as the value `name` (empty for the key's default value) with `type`.
int set_string_value(const UserKey& key, std::string_view name, std::string_view data,
                     RegistryValueType type = RegistryValueType::string);

struct StoredText {
  enum class Outcome { found, absent, failed };
  Outcome outcome = Outcome::absent;
  std::string text;  // UTF-8, trailing NULs removed
  RegistryValueType type = RegistryValueType::string;
  int error = 0;  // when failed; a value of another type gives registry_value_not_text_error
};

// Reads a text value; a value that does not exist is absent, not a failure.
StoredText read_string_value(const UserKey& key, std::string_view name);

// Tells running programs that the user's environment changed. Its outcome is not reported:
// a program that does not answer only misses the news.
void broadcast_environment_change();

}  // namespace pennaro
