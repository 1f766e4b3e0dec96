// The export tree and the HTML export on any bytes: the tree is built and dropped, and the
// page written is always valid UTF-8.
#include "html_export/export_html.hpp"
#include "pdf_export/export_tree.hpp"
#include "platform/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pennaro;
  const std::string markdown(reinterpret_cast<const char*>(data), size);
  std::vector<ExportBlock> tree = build_export_tree(markdown);
  if (tree.empty()) std::abort();
  const std::string page = render_export_page("/nowhere/fuzz.html", markdown, std::nullopt, true, std::nullopt);
  if (!is_valid_utf8(page)) std::abort();
  return 0;
}
