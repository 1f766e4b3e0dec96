// The configuration reader on any bytes, and its write-read round trip: whatever the reader
// accepts is written and read back to the same record, in both written forms.
#include "lib/config_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pennaro;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<Config> config = parse_config_text(text);
  if (!config) return 0;
  const std::string written = config_file_text(*config);
  std::optional<Config> again = parse_config_text(written);
  if (!again || !(*again == *config)) std::abort();
  // The file form is a fixed point: writing what was read back gives the same bytes.
  if (config_file_text(*again) != written) std::abort();
  std::optional<Config> compact = parse_config_text(config_compact_text(*config));
  if (!compact || !(*compact == *config)) std::abort();
  return 0;
}
