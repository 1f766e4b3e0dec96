// Whole-file input and output and folder queries. Paths are UTF-8 texts; relative paths
// are taken from the process's current folder. Errors are system error numbers
// (errno here, GetLastError codes on Windows), 0 meaning success.
#pragma once

#include "platform/system_error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro {

// Our own error for a path that names a pipe, a device or a socket: reading one may never end
// and writing one may never return, so neither is tried. Negative: never a system number.
inline constexpr int kNotRegularFile = -1;
inline constexpr std::string_view kNotRegularFileText = "not a regular file (os error 22)";

// The reply text of any error of the functions below.
inline std::string file_error_text(int error) {
  return error == kNotRegularFile ? std::string(kNotRegularFileText) : system_error_text(error);
}

struct FileContent {
  std::string bytes;
  int error = 0;
};

// The file's bytes, or the error of opening or reading it (a folder cannot be read; anything
// else that is not a regular file gives kNotRegularFile without being read).
FileContent read_whole_file(const std::string& path);

// Replaces the file's content, following links to the real file. The new bytes go to a
// temporary file beside it that is flushed and renamed over the old one, so a failure
// part-way leaves the old file whole; the old file's permissions are kept. Where a rename
// would change what the path is (a file with other hard links, one owned by someone else,
// or one we may not write) or the folder takes no new file, the file is written in place.
// Missing folders are never created. A path naming something that exists but is neither a
// regular file nor a folder gives kNotRegularFile and is not opened.
int write_file_keeping_old_on_failure(const std::string& path, std::string_view bytes);

// The same, but never in place: on any failure the temporary is removed and the old file
// stays as it was.
int replace_file(const std::string& path, std::string_view bytes);

// Creates the file, or truncates it, and writes the bytes straight into it: no temporary file,
// so a failure part-way may leave it partly written. Missing folders are never created.
int write_file_in_place(const std::string& path, std::string_view bytes);

// Creates the folder and its missing parents.
int create_folders(const std::string& path);

// True when the path names an existing regular file, links followed; false on any failure.
bool is_existing_regular_file(const std::string& path);

// The process's current folder.
std::optional<std::string> current_folder();

// The names of the folder's entries ("." and ".." left out), in the order the system gives
// them, or none when the folder cannot be listed.
std::optional<std::vector<std::string>> list_folder_names(const std::string& path);

}  // namespace pennaro
