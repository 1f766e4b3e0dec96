// Temporary folders, the registry as `reg query` shows it and child processes, for the suites
// that run under Wine.
#pragma once

#include "platform/wide_text_win32.hpp"
#include "file_bytes.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace pennaro::windows_testing {

namespace fs = std::filesystem;

inline fs::path path_of(const std::string& utf8) { return fs::path(wide_from_utf8(utf8)); }
inline std::string text_of(const fs::path& path) { return utf8_from_wide(path.native()); }

// A fresh folder under the temporary folder, its name outside ASCII, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            (L"pennaro-\u00e9t\u00e9-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++serial));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::string text() const { return text_of(path_); }
  // The UTF-8 path of `name` inside the folder, with the system's separator.
  std::string operator/(const std::string& name) const { return text() + "\\" + name; }

 private:
  fs::path path_;
};

using test_files::read_bytes;
using test_files::write_bytes;

// Runs a command line to its end (no shell between) and gives back what it wrote to its output.
inline std::string output_of(std::wstring command_line) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {};
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &process);
  CloseHandle(write_end);
  std::string out;
  if (!started) {
    ADD_FAILURE() << "cannot run " << utf8_from_wide(command_line);
    CloseHandle(read_end);
    return out;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return out;
}

// What `reg query` reports for one value under HKEY_CURRENT_USER: its type and its data, as
// the tool prints them; none when it finds no such value.
struct RegQueryValue {
  std::string type;
  std::string data;
  bool operator==(const RegQueryValue&) const = default;
};

inline std::optional<RegQueryValue> reg_query(const std::string& key, const std::string& name) {
  std::wstring command = L"reg.exe query \"HKCU\\" + wide_from_utf8(key) + L"\" " +
                         (name.empty() ? std::wstring(L"/ve") : L"/v \"" + wide_from_utf8(name) + L"\"");
  std::string output = output_of(command);
  // A value line: four blanks, the name (or "(Default)"), four blanks, the type, four blanks, the data.
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t type_at = line.find("    REG_");
    if (!line.starts_with("    ") || type_at == std::string::npos || type_at == 0) continue;
    std::size_t type_end = line.find("    ", type_at + 4);
    RegQueryValue value;
    value.type = line.substr(type_at + 4, type_end == std::string::npos ? std::string::npos : type_end - type_at - 4);
    if (type_end != std::string::npos) value.data = line.substr(type_end + 4);
    return value;
  }
  return std::nullopt;
}

inline void delete_key_tree(const std::string& key) {
  RegDeleteTreeW(HKEY_CURRENT_USER, wide_from_utf8(key).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, wide_from_utf8(key).c_str());
}

// Writes a raw value straight through the system, for the cases the program itself never writes.
inline void set_raw_value(const std::string& key, const std::string& name, DWORD type, const void* data,
                          DWORD bytes) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide_from_utf8(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(handle, wide_from_utf8(name).c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

inline void set_raw_text(const std::string& key, const std::string& name, const std::string& text,
                         DWORD type = REG_SZ) {
  std::wstring wide = wide_from_utf8(text);
  set_raw_value(key, name, type, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

inline void delete_raw_value(const std::string& key, const std::string& name) {
  RegDeleteKeyValueW(HKEY_CURRENT_USER, wide_from_utf8(key).c_str(), wide_from_utf8(name).c_str());
}

// Starts `program` with exactly `command_line` as its command line and the given environment
// variable added; none when it cannot start.
inline std::optional<PROCESS_INFORMATION> start_child(const std::wstring& program, std::wstring command_line,
                                                      const std::wstring& variable, const std::wstring& value) {
  SetEnvironmentVariableW(variable.c_str(), value.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &process);
  SetEnvironmentVariableW(variable.c_str(), nullptr);
  if (!started) {
    ADD_FAILURE() << "cannot start " << utf8_from_wide(program) << ": " << GetLastError();
    return std::nullopt;
  }
  return process;
}

// Waits for a started child (a minute at most) and answers its exit status.
inline DWORD wait_for_child(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = ~0u;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status;
}

inline std::wstring this_program() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return buffer;
}

}  // namespace pennaro::windows_testing
