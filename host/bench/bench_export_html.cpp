// The HTML export and the export tree on the shared 1 MiB benchmark document,
// beside the cmark-gfm command-line tool rendering the same file.
//
// The document comes from shared/bench/gen-doc.py, looked up in the parent
// folders of the working folder (or named by PENNARO_GEN_DOC).
#include "html_export/export_html.hpp"
#include "html_export/html_pre_pass.hpp"
#include "parser/export_parser.hpp"
#include "pdf_export/export_tree.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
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

// environ is passed to posix_spawnp, so cmark-gfm inherits this process's environment, including
// the PATH used to find it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Given to gen-doc.py as its size argument in KiB; the header calls the result the 1 MiB document.
constexpr int kDocumentKib = 1024;

fs::path find_generator() { return pennaro::bench::gen_doc_script(); }

// A temporary folder holding doc.md, which the generator writes through the shell, and the same
// text read into markdown. A non-zero status from the generator ends the whole program, because
// every benchmark needs the text.
struct Workspace {
  fs::path folder;
  fs::path document;
  std::string markdown;

  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "pennaro-bench-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    document = folder / "doc.md";
    std::string command = "python3 '" + find_generator().string() + "' " + std::to_string(kDocumentKib) + " > '" +
                          document.string() + "'";
    if (std::system(command.c_str()) != 0) {
      std::cerr << "document generation failed: " << command << "\n";
      std::exit(1);
    }
    std::ifstream in(document, std::ios::binary);
    // Read in binary mode, so markdown.size() is the file's exact byte count, which the throughput
    // figures depend on.
    markdown.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// The function-local static builds the workspace once, on first use. main calls it before any
// benchmark, so generation is never timed. Its destructor removes the folder at program exit.
Workspace& workspace() {
  static Workspace instance;
  return instance;
}

// Throughput is iterations times the document length. For example, 50 iterations of a
// 1,048,576-byte document report 52,428,800 bytes.
void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(workspace().markdown.size()));
}

// The whole command body: pre-pass, image scan, parse, render, frame, write.
void BM_ExportHtml(benchmark::State& state) {
  const Workspace& w = workspace();
  // Registered twice: Arg(0) and Arg(1) become state.range(0), which is passed as the
  // inline-images flag. A returned error string skips the run with that message.
  std::string out = (w.folder / "out.html").string();
  std::optional<std::string> current = w.document.string();
  for (auto _ : state) {
    std::optional<std::string> error = pennaro::export_html(out, w.markdown, current, state.range(0) != 0, {});
    if (error) state.SkipWithError(error->c_str());
  }
  set_bytes(state);
}
BENCHMARK(BM_ExportHtml)->ArgName("inlineImages")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same in a fresh child process, as the tool runs: its memory starts cold.
void BM_ExportHtmlChildProcess(benchmark::State& state) {
  const Workspace& w = workspace();
  std::string out = (w.folder / "child.html").string();
  std::optional<std::string> current = w.document.string();
  for (auto _ : state) {
    // The child inherits the already-loaded markdown through fork, exports it and exits 1 on an
    // error string, 0 otherwise. The parent therefore judges only by the exit status. A failed
    // fork, a failed wait or a non-zero status stops the loop.
    pid_t pid = fork();
    if (pid == 0) _exit(pennaro::export_html(out, w.markdown, current, false, {}) ? 1 : 0);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("export in the child process failed");
      break;
    }
  }
  set_bytes(state);
}
BENCHMARK(BM_ExportHtmlChildProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the command-line tool with the same extensions and options, output to a file.
void BM_CmarkGfmTool(benchmark::State& state) {
  const Workspace& w = workspace();
  std::string out = (w.folder / "ref.html").string();
  std::string document = w.document.string();
  // The list ends with nullptr, as posix_spawnp requires. The const_cast is needed because that
  // call takes a non-const argument array.
  const char* argv[] = {"cmark-gfm",
                        "-e",
                        "table",
                        "-e",
                        "strikethrough",
                        "-e",
                        "tasklist",
                        "--unsafe",
                        "--table-prefer-style-attributes",
                        document.c_str(),
                        nullptr};
  for (auto _ : state) {
    // The file actions are rebuilt each iteration: the child's stdout is opened on ref.html with
    // O_TRUNC, so every run writes a fresh file rather than appending.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "cmark-gfm", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("cmark-gfm failed (is the cmark-gfm package installed?)");
      break;
    }
  }
  set_bytes(state);
}
BENCHMARK(BM_CmarkGfmTool)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the export, in process.
void BM_HtmlPrePass(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pennaro::HtmlPrePass(workspace().markdown));
  set_bytes(state);
}
BENCHMARK(BM_HtmlPrePass)->Unit(benchmark::kMillisecond);

void BM_ExportParserRender(benchmark::State& state) {
  std::string text = pennaro::HtmlPrePass(workspace().markdown);
  for (auto _ : state) benchmark::DoNotOptimize(pennaro::export_parser(text).render_html());
  set_bytes(state);
}
BENCHMARK(BM_ExportParserRender)->Unit(benchmark::kMillisecond);

// The PDF export's first step: parse, build the tree, run both text passes.
void BM_BuildExportTree(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pennaro::build_export_tree(workspace().markdown));
  set_bytes(state);
}
BENCHMARK(BM_BuildExportTree)->Unit(benchmark::kMillisecond);

// Prints the console report, then the export's time against the tool's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions, the median replaces the single runs reported before it.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Plain iteration runs are stored, and with repetitions a later median of the same name
      // overwrites them. Means and other aggregates are never stored.
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) real_ms_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    // The keys must equal the names Google Benchmark builds from ArgName and UseRealTime, such as
    // "BM_ExportHtml/inlineImages:0/real_time". Without a tool run nothing is printed, and missing
    // export runs are passed over. For example, 40 ms against 20 ms prints 2.00.
    auto tool = real_ms_.find("BM_CmarkGfmTool/real_time");
    if (tool == real_ms_.end()) return;
    for (const char* name : {"BM_ExportHtml/inlineImages:0/real_time", "BM_ExportHtml/inlineImages:1/real_time",
                             "BM_ExportHtmlChildProcess/real_time"}) {
      auto export_run = real_ms_.find(name);
      if (export_run == real_ms_.end()) continue;
      std::printf("ratio %s / cmark-gfm tool: %.2f\n", name, export_run->second / tool->second);
    }
  }

 private:
  std::map<std::string, double> real_ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Calling workspace() here generates the document before the first benchmark starts.
  std::printf("document: %zu bytes\n", workspace().markdown.size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
