// The PDF export on any bytes, with the network out of reach: every remote image goes to a
// closed local port and gives up at once.
#include "pdf_export/export_pdf.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string output_path() { return "/tmp/pennaro-fuzz-" + std::to_string(::getpid()) + ".pdf"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    ::setenv(name, "http://127.0.0.1:9", 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pennaro;
  const std::string markdown(reinterpret_cast<const char*>(data), size);
  static const pdf::ExportSettings settings = [] {
    pdf::ExportSettings s;
    s.limits.timeout_ms = 200;
    return s;
  }();
  static const std::string path = output_path();
  pdf::export_pdf(path, markdown, std::nullopt, "Auteur", "2026-01-01", settings);
  return 0;
}
