// Runs one piece of start-up work on a thread with a large stack and waits for it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pennaro {

inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// Nothing on success; otherwise the fatal message (thread creation or join failed).
std::optional<std::string> run_on_large_stack(const std::function<void()>& work,
                                              std::size_t stack_bytes = kStartupStackBytes);

}  // namespace pennaro
