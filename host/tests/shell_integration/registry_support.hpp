// The user registry's store under a temporary configuration folder, and a limit on file size
// that makes its writes fail even for a user whom permissions do not stop.
#pragma once

#include "core/test_support.hpp"
#include "platform/executable_path.hpp"
#include "lib/shell_integration_commands.hpp"

#include <sys/resource.h>

#include <csignal>

namespace pennaro::testing_support {

class RegistryHome : public ConfigHome {
 public:
  fs::path store() const { return root() / "Pennaro" / "user_registry.txt"; }
  void write_store(const std::string& text) const {
    fs::create_directories(store().parent_path());
    write_bytes(store(), text);
  }
  std::optional<std::string> read_store() const { return read_bytes(store()); }
};

// While it lives, writing a file beyond `bytes` fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The folder the commands put in the PATH: the test program's own.
inline std::string test_program_folder() {
  return program_folder(executable_path().path).value();
}

inline std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace pennaro::testing_support
