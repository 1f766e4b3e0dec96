/*
 * Gives the file operations their Windows form. Paths arrive as UTF-8 and are widened before each
 * call, and every result is a Win32 error code (zero on success) or kNotRegularFile. Handle closes
 * whatever it wraps when it leaves scope, so early returns leave no handle open. A whole-file
 * write first tries a temporary file beside the final link target, which then takes the target's
 * name. It falls back to writing the given path in place when the folder takes no temporary file,
 * or when the target is not a plain writable file with a single link.
 */
#include "platform/file_system.hpp"

#include "platform/wide_text_win32.hpp"

#include <windows.h>

#include <algorithm>
#include <random>

namespace pennaro {

namespace {

// Opening with every sharing flag lets other programs keep reading, writing, renaming or deleting
// the file while it is open here.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes at most once and returns the failure so that writers can report a failed close; the
  // destructor's own call discards it.
  DWORD close() {
    DWORD error = 0;
    if (valid() && !CloseHandle(handle_)) error = GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    return error;
  }

 private:
  HANDLE handle_;
};

DWORD write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so each call asks for at most 1 GiB: a 3 GiB document needs
    // at least three calls, and a short write simply leaves the rest for the next round.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

// The file behind every link of `path`, when it exists.
std::wstring final_target(const std::wstring& path) {
  // No access rights are asked for, and backup semantics let a folder open as well; a path that
  // cannot be opened is returned as given.
  Handle file(CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::wstring target(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()), 0);
    if (length == 0) return path;
    // The call answers the length without the terminator when the buffer fits, and otherwise the
    // size it needs with it: with 260 slots, a 300-character path first returns 301, the buffer
    // grows to 302, and the second call returns 300, which fits.
    if (length < target.size()) {
      target.resize(length);
      return target;
    }
    target.resize(length + 1);
  }
}

std::wstring folder_of(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

std::wstring name_of(const std::wstring& path) {
  std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

struct TemporaryOutcome {
  bool created;  // false: the folder took no new file
  DWORD error;
};

TemporaryOutcome replace_through_temporary(const std::wstring& target, std::string_view bytes, bool exists) {
  std::random_device random;
  // The temporary sits in the target's own folder, so the final move never leaves that folder, and
  // a random number keeps two writers apart.
  std::wstring temporary = folder_of(target) + L"\\." + name_of(target) + L".pennaro-" + std::to_wstring(random());
  // CREATE_NEW refuses a name that is already taken, and share mode 0 keeps others out while the
  // file is written. Failing here reports created as false, with nothing to clean up.
  Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return {false, GetLastError()};
  DWORD error = write_all(file.get(), bytes);
  // Flushed before the swap, so the bytes reach disk before the name moves to them.
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  DWORD close_error = file.close();
  if (error == 0) error = close_error;
  if (error == 0) {
    // ReplaceFileW keeps the old file's attributes and security; a new file simply takes the name.
    BOOL moved = exists ? ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                       nullptr, nullptr)
                        : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!moved) error = GetLastError();
  }
  // The temporary is removed after any failure, including a failed swap.
  if (error != 0) DeleteFileW(temporary.c_str());
  return {true, error};
}

DWORD write_in_place(const std::wstring& path, std::string_view bytes) {
  // OPEN_ALWAYS creates a missing file and keeps an existing one, so its hard links and security
  // stay as they are; truncation waits until the handle is known to be a disk file.
  Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return GetLastError();
  // A device or a pipe ("NUL", "CON", "\\.\pipe\x") would swallow the document or never answer.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return static_cast<DWORD>(kNotRegularFile);
  // A fresh handle sits at offset zero, so this cuts off the old content before the new bytes go
  // in.
  if (!SetEndOfFile(file.get())) return GetLastError();
  DWORD error = write_all(file.get(), bytes);
  DWORD close_error = file.close();
  return error != 0 ? error : close_error;
}

struct TargetFacts {
  bool exists = false;
  bool replaceable = false;  // a plain writable file with no other hard link
};

TargetFacts facts_of(const std::wstring& target) {
  TargetFacts facts;
  Handle file(CreateFileW(target.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return facts;
  facts.exists = true;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return facts;
  // After a swap, a second hard link would still hold the old content under its other name;
  // read-only files and folders are also left to the in-place path.
  facts.replaceable = info.nNumberOfLinks == 1 &&
                      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
  return facts;
}

// A high surrogate counts as paired only when a low one follows at once: 0xD83D 0xDE00 passes,
// while a lone 0xD83D, or a 0xDE00 with nothing before it, is unpaired.
bool has_unpaired_surrogate(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

FileContent read_whole_file(const std::string& path) {
  FileContent content;
  Handle file(CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    content.error = static_cast<int>(GetLastError());
    return content;
  }
  // Devices, consoles and pipes are refused before any read, so no read waits on them.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    content.error = kNotRegularFile;
    return content;
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    // A failed read drops what was read so far, so the caller gets the whole file or an error,
    // never a part.
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      content.error = static_cast<int>(GetLastError());
      content.bytes.clear();
      break;
    }
    if (got == 0) break;
    content.bytes.append(buffer, got);
  }
  return content;
}

int write_file_keeping_old_on_failure(const std::string& path, std::string_view bytes) {
  std::wstring wide = wide_from_utf8(path);
  // Links are followed only to choose where the temporary goes; the in-place fallback writes the
  // path as given.
  std::wstring target = final_target(wide);
  TargetFacts facts = facts_of(target);
  // Errors that arise after the temporary exists are returned as they are; only a folder that
  // takes no temporary file, or a target that is not replaceable, leads on to the in-place write.
  if (!facts.exists || facts.replaceable) {
    TemporaryOutcome outcome = replace_through_temporary(target, bytes, facts.exists);
    if (outcome.created) return static_cast<int>(outcome.error);
  }
  return static_cast<int>(write_in_place(wide, bytes));
}

int replace_file(const std::string& path, std::string_view bytes) {
  std::wstring target = final_target(wide_from_utf8(path));
  // Always goes through a temporary file with no fallback, so a folder that refuses the temporary
  // makes this call fail.
  return static_cast<int>(replace_through_temporary(target, bytes, facts_of(target).exists).error);
}

int write_file_in_place(const std::string& path, std::string_view bytes) {
  return static_cast<int>(write_in_place(wide_from_utf8(path), bytes));
}

int create_folders(const std::string& path) {
  std::wstring wide = wide_from_utf8(path);
  // Nothing to create in the root: "C:\", "\\server\share\" or a relative path's start.
  std::size_t root = 0;
  // For "\\srv\sh\a", the root ends at the separator at index 8, so the first folder made is
  // "\\srv\sh\a" itself.
  if (wide.size() >= 2 && wide[1] == L':') {
    root = 2;
  } else if (wide.size() >= 2 && (wide[0] == L'\\' || wide[0] == L'/') && (wide[1] == L'\\' || wide[1] == L'/')) {
    root = wide.find_first_of(L"\\/", 2);
    root = root == std::wstring::npos ? wide.size() : wide.find_first_of(L"\\/", root + 1);
    if (root == std::wstring::npos) root = wide.size();
  }
  // Each folder on the way, the last one included, made unless it is there.
  for (std::size_t end = root; end < wide.size();) {
    // Searching from end + 1 skips the separator that ended the previous folder: "C:\a\b" yields
    // "C:\a" and then "C:\a\b".
    std::size_t next = wide.find_first_of(L"\\/", end + 1);
    if (next == std::wstring::npos) next = wide.size();
    std::wstring folder = wide.substr(0, next);
    end = next;
    // Doubled or trailing separators yield a folder ending in one, already handled on the step
    // before, and nothing at or within the root is created.
    if (folder.size() <= root || folder.back() == L'\\' || folder.back() == L'/') continue;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // A name already taken by a file makes this fail and its error is returned; the folders made
    // before it remain.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) return static_cast<int>(GetLastError());
  }
  return 0;
}

bool is_existing_regular_file(const std::string& path) {
  Handle file(CreateFileW(wide_from_utf8(path).c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(file.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> current_folder() {
  // The first call returns the size needed including the terminator, the second the length without
  // it. A length as large as the buffer means the folder changed in between, and the result is
  // then nothing.
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring folder(size, L'\0');
  DWORD length = GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return std::nullopt;
  folder.resize(length);
  return utf8_from_wide(folder);
}

std::optional<std::vector<std::string>> list_folder_names(const std::string& path) {
  std::wstring pattern = wide_from_utf8(path);
  // An empty path becomes the pattern "*", which searches the current folder.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<std::string> names;
  do {
    std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (has_unpaired_surrogate(name)) continue;  // not text: cannot be a document name
    names.push_back(utf8_from_wide(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

}  // namespace pennaro
