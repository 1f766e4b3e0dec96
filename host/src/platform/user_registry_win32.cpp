/*
 * Implements the user-registry calls on the system registry under HKEY_CURRENT_USER.
 * UserKey::Handle owns an HKEY and closes it when the handle is destroyed; opened turns a status
 * and a key into an OpenedKey. Names and data cross as UTF-16: writes go through
 * registry_text_to_store and reads through decode_registry_utf16. The returned errors are the
 * registry calls' status codes.
 */
#include "platform/user_registry.hpp"

#include "platform/registry_text.hpp"
#include "platform/wide_text_win32.hpp"

#include <windows.h>

#include <vector>

namespace pennaro {

const int registry_value_not_text_error = ERROR_BAD_FILE_TYPE;
const int registry_not_found_error = ERROR_FILE_NOT_FOUND;

struct UserKey::Handle {
  HKEY key = nullptr;
  ~Handle() {
    if (key != nullptr) RegCloseKey(key);
  }
};

UserKey::UserKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
UserKey::~UserKey() = default;
UserKey::UserKey(UserKey&&) noexcept = default;
UserKey& UserKey::operator=(UserKey&&) noexcept = default;

namespace {

// On failure no handle is made, so no HKEY is wrapped.
OpenedKey opened(LSTATUS status, HKEY key) {
  if (status != ERROR_SUCCESS) return {std::nullopt, static_cast<int>(status)};
  auto handle = std::make_unique<UserKey::Handle>();
  handle->key = key;
  return {UserKey(std::move(handle)), 0};
}

// The first read buffer size in bytes; the loop in read_string_value grows the buffer for larger
// values.
constexpr DWORD initial_read_size = 2048;

}  // namespace

OpenedKey create_user_key(std::string_view sub_key) {
  std::wstring path = wide_from_utf8(sub_key);
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return opened(status, key);
}

OpenedKey open_user_key(std::string_view sub_key) {
  std::wstring path = wide_from_utf8(sub_key);
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  return opened(status, key);
}

int set_string_value(const UserKey& key, std::string_view name, std::string_view data, RegistryValueType type) {
  std::wstring value_name = wide_from_utf8(name);
  // c_str() ends with the one terminating NUL that the byte count includes.
  std::wstring text = wide_from_utf8(registry_text_to_store(data, type));
  // One more unit covers the terminator. For example, "a\nb" as a multi-string becomes "a\0b\0",
  // which is 4 units plus the terminator, so 5 × 2 = 10 bytes ending in two NULs.
  auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  LSTATUS status = RegSetValueExW(key.handle().key, value_name.c_str(), 0, static_cast<DWORD>(type),
                                  reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  return static_cast<int>(status);
}

StoredText read_string_value(const UserKey& key, std::string_view name) {
  StoredText result;
  std::wstring value_name = wide_from_utf8(name);
  std::vector<BYTE> buffer(initial_read_size);
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = ERROR_MORE_DATA;
  while (status == ERROR_MORE_DATA) {
    // Each call overwrites size with the data length, so it is reset to the buffer's capacity
    // before every query.
    size = static_cast<DWORD>(buffer.size());
    status = RegQueryValueExW(key.handle().key, value_name.c_str(), nullptr, &type, buffer.data(), &size);
    // The value may grow between two queries; ask again with the size it reports.
    if (status == ERROR_MORE_DATA) buffer.resize(size > buffer.size() ? size : buffer.size() * 2);
  }
  // A missing value is absent, not a failure.
  if (status == ERROR_FILE_NOT_FOUND) return result;
  // Failed is set first so that both early returns below keep it.
  result.outcome = StoredText::Outcome::failed;
  if (status != ERROR_SUCCESS) {
    result.error = static_cast<int>(status);
    return result;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) {
    result.error = registry_value_not_text_error;
    return result;
  }
  result.outcome = StoredText::Outcome::found;
  result.type = static_cast<RegistryValueType>(type);
  // size now holds the bytes actually returned, not the buffer's length.
  result.text = decode_registry_utf16(
      std::string_view(reinterpret_cast<const char*>(buffer.data()), size), result.type);
  return result;
}

void broadcast_environment_change() {
  DWORD_PTR ignored = 0;
  // The broadcast skips hung windows and waits at most 5000 ms for each.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
}

}  // namespace pennaro
