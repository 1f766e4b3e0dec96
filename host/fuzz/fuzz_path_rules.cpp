// The path rules of both systems on any two texts: equality is reflexive and symmetric,
// joining and taking parents never crash.
#include "platform/path_rules.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

template <typename Same, typename Join, typename Parent>
void check_rules(std::string_view a, std::string_view b, Same same, Join join, Parent parent) {
  if (!same(a, a)) std::abort();
  if (same(a, b) != same(b, a)) std::abort();
  std::string joined = join(a, b);
  (void)parent(joined);
  (void)parent(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pennaro;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\n');
  std::string_view a = input.substr(0, split);
  std::string_view b = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  check_rules(a, b, windows_same_path, windows_join_path, windows_parent_path);
  check_rules(a, b, posix_same_path, posix_join_path, posix_parent_path);
  if (path_holds_nul(input) != (input.find('\0') != std::string_view::npos)) std::abort();
  return 0;
}
