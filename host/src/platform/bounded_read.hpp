// Reading a file that a document names (an image), where the name may point at
// anything: only a regular file is read, and never more than a given size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pennaro {

// The bytes of the regular file at `path` (links followed), or nothing when it cannot be opened,
// is not a regular file (a folder, a device, a named pipe: opening never waits for a writer),
// or holds more than `max_bytes`, counted while reading since a file can grow under us.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes);

}  // namespace pennaro
