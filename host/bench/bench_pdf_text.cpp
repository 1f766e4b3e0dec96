// The PDF export of text alone: a paragraph written on one line (as the editor writes
// every paragraph), 100 KiB and 1 MiB long, beside the floor of the same words cut into
// paragraphs of a hundred words. The ratio says what the long line costs beyond its text.
#include "pdf_export/export_pdf.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Words of the document generator's vocabulary, in a fixed pseudo-random order.
std::string words_of(std::size_t kib, bool one_line) {
  static const char* const kWords[] = {"le",     "la",       "document", "paragraphe", "texte", "écrit",
                                       "ligne",  "longue",   "mesure",   "largeur",    "police", "caractère",
                                       "export", "**gras**", "`code`",   "*italique*", "et",    "anticonstitutionnellement"};
  std::string text;
  unsigned state = 1;
  for (std::size_t n = 0; text.size() < kib * 1024; ++n) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % (sizeof kWords / sizeof *kWords)];
    text += !one_line && n % 100 == 99 ? "\n\n" : " ";
  }
  return text;
}

void export_text(benchmark::State& state, bool one_line) {
  const std::string markdown = words_of(static_cast<std::size_t>(state.range(0)), one_line);
  const std::string pdf = (std::filesystem::temp_directory_path() / ("pennaro-text-" + std::to_string(getpid()) + ".pdf")).string();
  for (auto _ : state) {
    const std::optional<std::string> failure = pennaro::pdf::export_pdf(pdf, markdown, std::nullopt, "", "");
    if (failure) state.SkipWithError(failure->c_str());
  }
  std::remove(pdf.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * markdown.size()));
}

void BM_OneLineParagraph(benchmark::State& state) { export_text(state, true); }
void BM_ShortParagraphsFloor(benchmark::State& state) { export_text(state, false); }

BENCHMARK(BM_ShortParagraphsFloor)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLineParagraph)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
