#include "platform/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pennaro {

namespace {

int write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally stands for once every symbolic link is followed; the last
// link's target may not exist yet (writing then creates it, as opening would).
std::string final_target(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return current;
    link.resize(static_cast<std::size_t>(length));
    current = link[0] == '/' ? link : folder_of(current) + "/" + link;
  }
  return current;
}

// Permissions a newly created file gets: 0666 less the process's umask.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
      } catch (...) {
        break;
      }
    }
  }
  return 0644;
}

struct TemporaryOutcome {
  bool created;  // false: the folder took no temporary file, nothing was touched
  int error;
};

// Writes `bytes` beside `target` and renames the result over it.
TemporaryOutcome replace_through_temporary(const std::string& target, std::string_view bytes, mode_t mode,
                                           const struct stat* old_info) {
  std::string temporary = folder_of(target) + "/." + name_of(target) + ".pennaro-XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return {false, errno};
  int error = 0;
  if (::fchmod(fd, mode) != 0) error = errno;
  // The owner is ours already (checked by the caller); the old group is kept where allowed,
  // else the file takes the folder's group as any new file would.
  if (error == 0 && old_info != nullptr && ::fchown(fd, old_info->st_uid, old_info->st_gid) != 0) {
  }
  if (error == 0) error = write_all(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return {true, error};
  }
  int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);  // the rename itself on disk; a failure here changes nothing for the caller
    ::close(folder);
  }
  return {true, 0};
}

int write_in_place(const std::string& path, std::string_view bytes) {
  int fd;
  do {
    // Not blocking: a pipe without a reader fails at once instead of waiting for one.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  struct stat info;
  if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(fd);
    return kNotRegularFile;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// A folder is opened as ever (reading it then fails with the system's own error); pipes,
// devices and sockets are not read at all.
bool readable_kind(const struct stat& info) { return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode); }

// Whether renaming a new file over `target` gives the same result as rewriting it.
bool rename_keeps_identity(const std::string& target, const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid() &&
         ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

FileContent read_whole_file(const std::string& path) {
  FileContent content;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !readable_kind(info)) {
    content.error = kNotRegularFile;
    return content;
  }
  int fd;
  do {
    // Not blocking: a pipe put there since the test above must not hold the open.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    content.error = errno;
    return content;
  }
  if (::fstat(fd, &info) == 0 && !readable_kind(info)) {
    ::close(fd);
    content.error = kNotRegularFile;
    return content;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    content.bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      content.error = errno;
      content.bytes.clear();
      break;
    }
    if (got == 0) break;
    content.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

int write_file_keeping_old_on_failure(const std::string& path, std::string_view bytes) {
  std::string target = final_target(path);
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    if (!readable_kind(info)) return kNotRegularFile;
    if (rename_keeps_identity(target, info)) {
      TemporaryOutcome outcome = replace_through_temporary(target, bytes, info.st_mode & 07777, &info);
      if (outcome.created) return outcome.error;
    }
  } else if (errno == ENOENT) {
    TemporaryOutcome outcome = replace_through_temporary(target, bytes, new_file_mode(), nullptr);
    if (outcome.created) return outcome.error;
  }
  return write_in_place(path, bytes);
}

int replace_file(const std::string& path, std::string_view bytes) {
  std::string target = final_target(path);
  struct stat info;
  bool exists = ::stat(target.c_str(), &info) == 0;
  mode_t mode = exists ? (info.st_mode & 07777) : new_file_mode();
  return replace_through_temporary(target, bytes, mode, exists ? &info : nullptr).error;
}

int write_file_in_place(const std::string& path, std::string_view bytes) { return write_in_place(path, bytes); }

int create_folders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return error.value();
}

bool is_existing_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> current_folder() {
  std::string buffer(PATH_MAX, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

std::optional<std::vector<std::string>> list_folder_names(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return std::nullopt;
  std::vector<std::string> names;
  // An entry that cannot be read ends the listing with what was read so far.
  while (dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(folder);
  return names;
}

}  // namespace pennaro
