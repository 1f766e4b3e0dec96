// The PDF export beside headless Chromium printing the HTML export of the same
// documents, in one run: a 200-page document (headings, lists, tables, a few
// images) and a photo album of five 12-megapixel JPEGs. For each: time, file size
// and peak memory, and their ratios; page 3 of each PDF is written as PNG under
// build/host/bench/pages/ for a reader to compare.
//
// The long document comes from shared/bench/gen-doc.py, looked up in the parent
// folders of the working folder (or named by PENNARO_GEN_DOC).
#include "html_export/export_html.hpp"
#include "pdf_export/export_pdf.hpp"

#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench_documents.hpp"

namespace {

namespace fs = std::filesystem;

// About 200 pages of body once laid out (checked by the page counter below).
constexpr int kDocumentKib = 290;
// Five photos of 4000 × 3000 pixels, which is 12 megapixels each.
constexpr int kPhotos = 5;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;

// Uses libpng's simplified write API. A row stride of 0 means tightly packed rows of w × 3 bytes,
// so rgb must hold at least w × h × 3 bytes. The write's result is not checked.
void write_png(const fs::path& path, int w, int h, const std::vector<unsigned char>& rgb) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(w);
  png.height = static_cast<png_uint_32>(h);
  png.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// A camera-like picture: smooth light, a texture and sensor noise, at the quality phones use.
void write_photo(const fs::path& path, int seed) {
  // Encodes one scanline at a time, so only one 12,000-byte row of pixels exists at once rather
  // than the 36 MB picture. Quality is 85, with baseline tables forced.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kPhotoWidth;
  cinfo.image_height = kPhotoHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(kPhotoWidth * 3);
  // A xorshift generator (shifts 13, 17, 5) whose start differs by seed, so the five photos get
  // different noise. state % 9 − 4 puts the noise in −4..4.
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int noise = static_cast<int>(state % 9) - 4;
      // light stays in 0..1, being 0.5 ± 0.5 times a product of a sine and a cosine. seed × 700
      // shifts it sideways for each photo. texture (±20) is added to red and subtracted from
      // green, and each channel is clamped to 0..255. For example, light 1, texture 20 and noise 4
      // give red 40 + 180 + 20 + 4 = 244.
      const double light = 0.5 + 0.5 * std::sin((x + seed * 700) / 900.0) * std::cos(y / 700.0);
      const double texture = 20 * std::sin(x / 23.0 + seed) * std::sin(y / 31.0);
      unsigned char* p = &row[static_cast<std::size_t>(x) * 3];
      p[0] = static_cast<unsigned char>(std::clamp(40 + 180 * light + texture + noise, 0.0, 255.0));
      p[1] = static_cast<unsigned char>(std::clamp(60 + 120 * light - texture + noise, 0.0, 255.0));
      p[2] = static_cast<unsigned char>(std::clamp(90 + 100 * (1 - light) + noise, 0.0, 255.0));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // The compression must finish before fclose, so that the encoder's last data reaches the file.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

// One document with its pictures, in a temporary folder, and its outputs.
struct BenchDocument {
  std::string name;
  fs::path folder;
  fs::path markdown_file;
  std::string markdown;

  // The document name is part of the folder pattern, so the two documents get separate folders.
  // The images subfolder exists before any picture is written, so links of the form images/…
  // resolve from doc.md.
  explicit BenchDocument(std::string document_name) : name(std::move(document_name)) {
    std::string pattern = (fs::temp_directory_path() / ("pennaro-pdf-bench-" + name + "-XXXXXX")).string();
    folder = mkdtemp(pattern.data());
    fs::create_directories(folder / "images");
    markdown_file = folder / "doc.md";
  }
  ~BenchDocument() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string out(const std::string& file) const { return (folder / file).string(); }
  void read_markdown() {
    std::ifstream in(markdown_file, std::ios::binary);
    markdown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// Built once, by the lambda, on first call. The figure is written before the generator runs with
// --images images.
const BenchDocument& long_document() {
  static const BenchDocument instance = [] {
    BenchDocument d("gen-doc");
    // A 640 × 480 gradient, so the image streams have something to compress.
    std::vector<unsigned char> pixels(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The index is computed in int; the largest is (479 × 640 + 639) × 3 = 921,597. At x = 639
        // red reaches 255, and at y = 479 green reaches 255.
        unsigned char* p = &pixels[static_cast<std::size_t>((y * 640 + x) * 3)];
        p[0] = static_cast<unsigned char>(x * 255 / 639);
        p[1] = static_cast<unsigned char>(y * 255 / 479);
        p[2] = static_cast<unsigned char>((x + y) % 256);
      }
    }
    write_png(d.folder / "images" / "figure.png", 640, 480, pixels);
    const std::string command = "python3 '" + pennaro::bench::gen_doc_script().string() + "' " +
                                std::to_string(kDocumentKib) + " --images images > '" + d.markdown_file.string() + "'";
    if (std::system(command.c_str()) != 0) {
      std::cerr << "document generation failed: " << command << "\n";
      std::exit(1);
    }
    d.read_markdown();
    return d;
  }();
  return instance;
}

// Writes the five JPEGs and a Markdown album that links each one as images/photoN.jpg under its
// own heading.
const BenchDocument& photo_document() {
  static const BenchDocument instance = [] {
    BenchDocument d("photos");
    std::string markdown = "# Album\n\nCinq photos prises au téléphone.\n\n";
    for (int i = 1; i <= kPhotos; ++i) {
      write_photo(d.folder / "images" / ("photo" + std::to_string(i) + ".jpg"), i);
      markdown += "## Photo " + std::to_string(i) + "\n\n![Photo " + std::to_string(i) + "](images/photo" +
                  std::to_string(i) + ".jpg)\n\nUne légende sous la photo.\n\n";
    }
    // The temporary stream is flushed and closed at the end of this statement, before
    // read_markdown reads the file back.
    std::ofstream(d.markdown_file, std::ios::binary) << markdown;
    d.read_markdown();
    return d;
  }();
  return instance;
}

// 0 selects the long document; any other value selects the photo album.
const BenchDocument& document(int which) { return which == 0 ? long_document() : photo_document(); }

// Figures by document and measure: "gen-doc/pdf_bytes" …
std::map<std::string, double>& figures() {
  static std::map<std::string, double> values;
  return values;
}

// Without embedding, the fonts callback returns nullopt for every FontStyle, so no font is
// supplied for any style. The record key calls this case standard fonts.
pennaro::pdf::ExportSettings settings_for(bool embedded) {
  pennaro::pdf::ExportSettings settings;
  if (!embedded) settings.fonts = [](pennaro::FontStyle) -> std::optional<std::string> { return std::nullopt; };
  return settings;
}

// Runs `body` in a fresh child process; its exit status says success. The peak memory of the
// child's own process, or of the largest process it waited for (Chromium's), in KiB; -1 on failure.
long peak_kib_in_child(const std::function<bool()>& body) {
  // The pipe carries the child's peak back to the parent. RUSAGE_CHILDREN's ru_maxrss is the
  // largest single waited-for child, not a sum, which is why the larger of it and the child's own
  // peak is taken. Both values are in KiB on Linux.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    const bool ok = body();
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    const long peak = std::max(self.ru_maxrss, children.ru_maxrss);
    // If the peak cannot be sent, the child exits 1, which the parent reports as failure.
    if (write(pipe_ends[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(ok ? 0 : 1);
  }
  // Closing the parent's write end lets read return early if the child dies before writing. The
  // result is then −1 rather than a hang.
  close(pipe_ends[1]);
  long peak = -1;
  if (pid < 0 || read(pipe_ends[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipe_ends[0]);
  int status = 0;
  // Even when a peak was read, a failed body, shown by a non-zero status, turns the result into
  // −1.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return peak;
}

// Page 3 as PNG beside the benchmark program, for a reader to compare.
void write_page_three(const std::string& pdf, const std::string& name) {
  // /proc/self/exe resolves the benchmark program's own path, so the pages folder sits beside the
  // binary whatever the working folder is.
  const fs::path pages = fs::canonical("/proc/self/exe").parent_path() / "pages";
  fs::create_directories(pages);
  // -f 3 -l 3 renders only page 3, at 60 dpi. -singlefile names the output name.png with no page
  // suffix, which is the name PrintRatios prints. Only a zero exit status sets the png/ flag.
  const std::string command =
      "pdftoppm -f 3 -l 3 -r 60 -singlefile -png '" + pdf + "' '" + (pages / name).string() + "' 2>/dev/null";
  if (std::system(command.c_str()) == 0) figures()["png/" + name] = 1;
}

// key + "_bytes" yields names such as "gen-doc/pdf_bytes" or "photos/chromium_peak_kib", which
// PrintRatios rebuilds from the document name and the measure.
void record(benchmark::State& state, const std::string& key, const std::string& file, long peak_kib) {
  const auto size = static_cast<double>(fs::file_size(file));
  state.counters["file_bytes"] = size;
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
  figures()[key + "_bytes"] = size;
  figures()[key + "_peak_kib"] = static_cast<double>(peak_kib);
}

// The export in a fresh child process, so that its peak memory is its own.
void BM_ExportPdf(benchmark::State& state) {
  // The three registered combinations are: the long document with embedded fonts, the long
  // document without, and the photos with embedded fonts. Iterations is fixed at 3 because each
  // iteration forks a full export.
  const BenchDocument& d = document(static_cast<int>(state.range(0)));
  const bool embedded = state.range(1) != 0;
  const std::string out = d.out(embedded ? "embedded.pdf" : "standard.pdf");
  long peak_kib = 0;
  for (auto _ : state) {
    // The export runs inside the child, so its memory appears only in the child's rusage and never
    // inflates this process. export_pdf returns an error string on failure, hence the negation.
    const long peak = peak_kib_in_child([&] {
      return !pennaro::pdf::export_pdf(out, d.markdown, d.markdown_file.string(), "Auteur", "16/12/2026",
                                       settings_for(embedded));
    });
    if (peak < 0) {
      state.SkipWithError("export failed");
      return;
    }
    // Across iterations the highest peak is kept and recorded.
    peak_kib = std::max(peak_kib, peak);
  }
  record(state, d.name + (embedded ? "/pdf" : "/pdf_standard_fonts"), out, peak_kib);
  if (embedded) write_page_three(out, d.name + "-pennaro");
}
BENCHMARK(BM_ExportPdf)
    ->ArgNames({"photos", "embeddedFonts"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Drawing only, in this process: what the export costs before the file is serialised.
void BM_DrawAndSerialise(benchmark::State& state) {
  const BenchDocument& d = long_document();
  // The tree is built once, so the loop times drawing and save() alone. pages keeps the last
  // iteration's count and is copied into figures, where it checks the long document's page count.
  const std::vector<pennaro::ExportBlock> blocks = pennaro::build_export_tree(d.markdown);
  std::size_t pages = 0;
  for (auto _ : state) {
    const pennaro::pdf::PdfWriter writer =
        pennaro::pdf::draw_export(blocks, "doc", d.folder.string(), "Auteur", "16/12/2026", settings_for(true));
    pages = writer.pages.size();
    benchmark::DoNotOptimize(writer.document->save());
  }
  state.counters["pages"] = static_cast<double>(pages);
  figures()["gen-doc/pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_DrawAndSerialise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: the HTML export of the same document (images inlined) printed to PDF by headless Chromium.
void BM_ChromiumPrintOfHtmlExport(benchmark::State& state) {
  const BenchDocument& d = document(static_cast<int>(state.range(0)));
  const std::string html = d.out("doc.html");
  const std::string pdf = d.out("chromium.pdf");
  // The HTML export runs once, before the loop, with images inlined, so only Chromium's printing
  // is timed. A returned error skips the benchmark.
  if (pennaro::export_html(html, d.markdown, d.markdown_file.string(), true, std::nullopt)) {
    state.SkipWithError("HTML export failed");
    return;
  }
  const std::string command =
      "chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update "
      "--disable-sync --no-first-run --print-to-pdf='" +
      pdf + "' 'file://" + html + "' >/dev/null 2>&1";
  long peak_kib = 0;
  for (auto _ : state) {
    // Success needs both a zero status from the shell and the PDF present on disk.
    const long peak = peak_kib_in_child([&] { return std::system(command.c_str()) == 0 && fs::exists(pdf); });
    if (peak < 0) {
      state.SkipWithError("chromium failed (is the chromium package installed?)");
      return;
    }
    peak_kib = std::max(peak_kib, peak);
  }
  record(state, d.name + "/chromium", pdf, peak_kib);
  write_page_three(pdf, d.name + "-chromium");
}
BENCHMARK(BM_ChromiumPrintOfHtmlExport)
    ->ArgName("photos")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Prints the console report, then for each document the export against the reference as ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Every error-free run is stored, aggregates included, under names that contain
      // "iterations:3" because of the fixed Iterations(3).
      if (!run.error_occurred) real_ms_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints, for each document, our time divided by Chromium's; for example, 900 ms and 3,000 ms
  // print 0.300. It then prints the byte and peak-memory ratios and the page-3 paths. Any figure
  // that is absent is skipped.
  void PrintRatios() const {
    const std::map<std::string, double>& f = figures();
    if (f.contains("gen-doc/pages")) std::printf("gen-doc pages: %.0f\n", f.at("gen-doc/pages"));
    const std::string pages = (fs::canonical("/proc/self/exe").parent_path() / "pages").string();
    for (int which = 0; which < 2; ++which) {
      const std::string name = which == 0 ? "gen-doc" : "photos";
      const std::string arg = std::to_string(which);
      const auto ours = real_ms_.find("BM_ExportPdf/photos:" + arg + "/embeddedFonts:1/iterations:3/real_time");
      const auto reference = real_ms_.find("BM_ChromiumPrintOfHtmlExport/photos:" + arg + "/iterations:3/real_time");
      std::printf("%s, export_pdf / chromium print of the HTML export:\n", name.c_str());
      if (reference != real_ms_.end() && ours != real_ms_.end()) {
        std::printf("  time %.3f (%.0f ms / %.0f ms)\n", ours->second / reference->second, ours->second,
                    reference->second);
      }
      for (const char* measure : {"bytes", "peak_kib"}) {
        const std::string a = name + "/pdf_" + measure;
        const std::string b = name + "/chromium_" + measure;
        if (f.contains(a) && f.contains(b)) {
          std::printf("  %s %.3f (%.0f / %.0f)\n", measure, f.at(a) / f.at(b), f.at(a), f.at(b));
        }
      }
      for (const char* who : {"pennaro", "chromium"}) {
        if (f.contains("png/" + name + "-" + who)) {
          std::printf("  page 3 (%s): %s/%s-%s.png\n", who, pages.c_str(), name.c_str(), who);
        }
      }
    }
    // A ratio below 1 means the standard-fonts PDF is smaller than the one with embedded faces.
    if (f.contains("gen-doc/pdf_bytes") && f.contains("gen-doc/pdf_standard_fonts_bytes")) {
      std::printf("gen-doc size with standard fonts only / with embedded faces: %.3f\n",
                  f.at("gen-doc/pdf_standard_fonts_bytes") / f.at("gen-doc/pdf_bytes"));
    }
  }

 private:
  std::map<std::string, double> real_ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Calling both documents here generates the text and encodes the five JPEGs before any timing
  // starts.
  std::printf("documents: gen-doc %zu bytes, photos %zu bytes of Markdown and %d photos of %d x %d\n",
              long_document().markdown.size(), photo_document().markdown.size(), kPhotos, kPhotoWidth, kPhotoHeight);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
