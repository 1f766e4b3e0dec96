/*
 * Reads a whole regular file under a size cap: opens without blocking, checks the open descriptor
 * with fstat to turn away anything not regular, then reads 64 KiB chunks, failing once the total
 * would pass max_bytes.
 */
#include "platform/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pennaro {

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes) {
  int fd;
  do {
    // Non-blocking, so that opening a named pipe returns at once instead of waiting for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // Reserves only when the reported size fits the cap; the cap itself is enforced while reading,
  // since the file may grow.
  if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) <= max_bytes) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The subtraction cannot wrap, since every append so far stayed within max_bytes.
    if (got < 0 || static_cast<std::size_t>(got) > max_bytes - bytes.size()) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace pennaro
