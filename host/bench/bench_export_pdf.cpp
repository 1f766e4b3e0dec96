// The PDF export of a 200-page document (headings, lists, tables, a few images),
// with the system faces embedded and with the standard fonts only, beside headless
// Chromium printing the HTML export of the same document.
//
// The document comes from shared/bench/gen-doc.py, looked up in the parent folders
// of the working folder (or named by PENNARO_GEN_DOC).
#include "html_export/export_html.hpp"
#include "pdf_export/export_pdf.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include "bench_documents.hpp"

#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// About 200 pages of body once laid out (checked by the page counter below).
constexpr int kDocumentKib = 290;

fs::path generator_script() { return pennaro::bench::gen_doc_script(); }

// The document, its picture and the outputs, in a temporary folder.
struct BenchDocument {
  fs::path folder;
  fs::path markdown_file;
  std::string markdown;

  BenchDocument() {
    std::string pattern = (fs::temp_directory_path() / "pennaro-pdf-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    fs::create_directories(folder / "images");
    // A 640 × 480 gradient, so the image streams have something to compress.
    std::vector<unsigned char> pixels(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        unsigned char* p = &pixels[static_cast<std::size_t>((y * 640 + x) * 3)];
        p[0] = static_cast<unsigned char>(x * 255 / 639);
        p[1] = static_cast<unsigned char>(y * 255 / 479);
        p[2] = static_cast<unsigned char>((x + y) % 256);
      }
    }
    stbi_write_png((folder / "images" / "figure.png").c_str(), 640, 480, 3, pixels.data(), 640 * 3);
    markdown_file = folder / "doc.md";
    const std::string command = "python3 '" + generator_script().string() + "' " + std::to_string(kDocumentKib) +
                                " --images images > '" + markdown_file.string() + "'";
    if (std::system(command.c_str()) != 0) {
      std::cerr << "document generation failed: " << command << "\n";
      std::exit(1);
    }
    std::ifstream in(markdown_file, std::ios::binary);
    markdown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~BenchDocument() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string out(const std::string& name) const { return (folder / name).string(); }
};

const BenchDocument& document() {
  static const BenchDocument instance;
  return instance;
}

std::map<std::string, double>& figures() {
  static std::map<std::string, double> values;
  return values;
}

pennaro::pdf::ExportSettings settings_for(bool embedded) {
  pennaro::pdf::ExportSettings settings;
  if (!embedded) settings.fonts = [](pennaro::FontStyle) -> std::optional<std::string> { return std::nullopt; };
  return settings;
}

// The export in a fresh child process, so that its peak memory is its own.
void BM_ExportPdf(benchmark::State& state) {
  const BenchDocument& d = document();
  const bool embedded = state.range(0) != 0;
  const std::string out = d.out(embedded ? "embedded.pdf" : "standard.pdf");
  long peak_kib = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      _exit(pennaro::pdf::export_pdf(out, d.markdown, d.markdown_file.string(), "Auteur", "16/12/2026",
                                     settings_for(embedded))
                ? 1
                : 0);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("export failed");
      return;
    }
    peak_kib = std::max(peak_kib, usage.ru_maxrss);
  }
  const auto size = static_cast<double>(fs::file_size(out));
  state.counters["file_bytes"] = size;
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  figures()[embedded ? "embedded_bytes" : "standard_bytes"] = size;
}
BENCHMARK(BM_ExportPdf)->ArgName("embeddedFonts")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Drawing only, in this process: what the export costs before the file is serialised.
void BM_DrawAndSerialise(benchmark::State& state) {
  const BenchDocument& d = document();
  const std::vector<pennaro::ExportBlock> blocks = pennaro::build_export_tree(d.markdown);
  std::size_t pages = 0;
  for (auto _ : state) {
    const pennaro::pdf::PdfWriter writer =
        pennaro::pdf::draw_export(blocks, "doc", d.folder.string(), "Auteur", "16/12/2026", settings_for(true));
    pages = writer.pages.size();
    benchmark::DoNotOptimize(writer.document->save());
  }
  state.counters["pages"] = static_cast<double>(pages);
  figures()["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_DrawAndSerialise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: the HTML export of the same document printed to PDF by headless Chromium.
void BM_ChromiumPrintOfHtmlExport(benchmark::State& state) {
  const BenchDocument& d = document();
  const std::string html = d.out("doc.html");
  const std::string pdf = d.out("chromium.pdf");
  if (pennaro::export_html(html, d.markdown, d.markdown_file.string(), true, std::nullopt)) {
    state.SkipWithError("HTML export failed");
    return;
  }
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update "
      "--disable-sync --no-first-run --print-to-pdf='" +
      pdf + "' 'file://" + html + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0 || !fs::exists(pdf)) {
      state.SkipWithError("chromium failed (is the chromium package installed?)");
      return;
    }
  }
  const auto size = static_cast<double>(fs::file_size(pdf));
  state.counters["file_bytes"] = size;
  figures()["chromium_bytes"] = size;
}
BENCHMARK(BM_ChromiumPrintOfHtmlExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Prints the console report, then the export against the reference as ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) real_ms_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto reference = real_ms_.find("BM_ChromiumPrintOfHtmlExport/iterations:3/real_time");
    const auto ours = real_ms_.find("BM_ExportPdf/embeddedFonts:1/iterations:3/real_time");
    const std::map<std::string, double>& f = figures();
    if (f.contains("pages")) std::printf("pages: %.0f\n", f.at("pages"));
    if (reference != real_ms_.end() && ours != real_ms_.end()) {
      std::printf("time ratio export_pdf / chromium print: %.3f\n", ours->second / reference->second);
    }
    if (f.contains("embedded_bytes") && f.contains("chromium_bytes")) {
      std::printf("size ratio export_pdf / chromium print: %.3f\n", f.at("embedded_bytes") / f.at("chromium_bytes"));
    }
    if (f.contains("embedded_bytes") && f.contains("standard_bytes")) {
      std::printf("size with standard fonts only / with embedded faces: %.3f\n",
                  f.at("standard_bytes") / f.at("embedded_bytes"));
    }
  }

 private:
  std::map<std::string, double> real_ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("document: %zu bytes\n", document().markdown.size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
