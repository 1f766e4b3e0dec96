// The bytes of a remote image, over HTTP(S).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pennaro::pdf {

struct FetchLimits {
  long timeout_ms = 10000;          // the whole request
  std::size_t max_body = 20971520;  // the rest of a longer body is not read
};

// GET with the limits; nothing on a transport error, a time-out or a status of 400 or more.
std::optional<std::vector<std::uint8_t>> fetch_remote_bytes(const std::string& url, const FetchLimits& limits = {});

}  // namespace pennaro::pdf
