// get_config and a load-change-save command on a well-used config.json:
// 15 recent files and 5,000 documents with collapsed outline headings.
#include "lib/config_store.hpp"
#include "lib/config_text.hpp"
#include "lib/dispatch.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace pennaro;

// Builds the busy config the header describes: 15 recent files with accented paths, and 5,000
// outline entries spread over 50 folders by i % 50, each mapping a document path to three strings.
// For example, i = 123 gives "/home/léa/Notes/dossier 23/document 123.md".
Config busy_config() {
  Config config;
  for (int i = 0; i < 15; ++i) config.recent_files.push_back("/home/léa/Notes/projet " + std::to_string(i) + ".md");
  // The session takes copies of the first five recent files, so recent_files must hold at least
  // five entries before this line runs.
  config.session_files.assign(config.recent_files.begin(), config.recent_files.begin() + 5);
  for (int i = 0; i < 5000; ++i) {
    config.outline_collapsed["/home/léa/Notes/dossier " + std::to_string(i % 50) + "/document " + std::to_string(i) +
                             ".md"] = {"2Introduction", "3Détails du chapitre " + std::to_string(i), "2Annexe"};
  }
  return config;
}

// A configuration home under /tmp holding the busy file, removed at the end.
class BusyHome {
 public:
  // mkdtemp rewrites the XXXXXX of the pattern in place, hence pattern.data(). XDG_CONFIG_HOME is
  // set before save_config so that the busy file is written under this root, at
  // Pennaro/config.json as file_size reads it. Every later dispatch_command in the benchmark reads
  // from there too.
  BusyHome() {
    std::string pattern = (fs::temp_directory_path() / "pennaro-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    save_config(busy_config());
  }
  // Removes the whole temporary tree, including the config.json that the benchmarks rewrote.
  ~BusyHome() { fs::remove_all(root_); }
  std::uintmax_t file_size() const { return fs::file_size(root_ / "Pennaro" / "config.json"); }

 private:
  fs::path root_;
};

// Each iteration goes through dispatch_command with empty arguments, as a client call would. The
// file size counter is read after the loop, so it reports the file as the runs left it.
void BM_GetConfig(benchmark::State& state) {
  BusyHome home;
  for (auto _ : state) {
    auto reply = dispatch_command("get_config", "{}");
    benchmark::DoNotOptimize(reply);
  }
  state.counters["file_bytes"] = static_cast<double>(home.file_size());
}
BENCHMARK(BM_GetConfig)->Unit(benchmark::kMillisecond);

// x++ % 100 cycles x through 0..99, so each command carries a different x from the one before it.
// Without this, a save could be sent the geometry it already holds.
void BM_SetWindowGeometry(benchmark::State& state) {
  BusyHome home;
  int x = 0;
  for (auto _ : state) {
    std::string arguments = R"({"w":1280,"h":820,"x":)" + std::to_string(x++ % 100) + R"(,"y":0})";
    auto reply = dispatch_command("set_window_geometry", arguments);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_SetWindowGeometry)->Unit(benchmark::kMillisecond);

// The parts on their own, without the disk.
void BM_ParseConfigText(benchmark::State& state) {
  // The text is built once, outside the loop, so only parse_config_text is timed. The byte count
  // is iterations times the text length, which gives throughput.
  const std::string text = config_file_text(busy_config());
  for (auto _ : state) benchmark::DoNotOptimize(parse_config_text(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseConfigText)->Unit(benchmark::kMillisecond);

void BM_ConfigFileText(benchmark::State& state) {
  const Config config = busy_config();
  for (auto _ : state) benchmark::DoNotOptimize(config_file_text(config));
}
BENCHMARK(BM_ConfigFileText)->Unit(benchmark::kMillisecond);

// Reference: Boost.JSON's own DOM parser and serializer on the same text.
void BM_ReferenceDomParse(benchmark::State& state) {
  const std::string text = config_file_text(busy_config());
  for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(text));
}
BENCHMARK(BM_ReferenceDomParse)->Unit(benchmark::kMillisecond);

void BM_ReferenceDomSerialize(benchmark::State& state) {
  // The text is parsed to a DOM once, so the loop times serialize alone. It is the counterpart of
  // BM_ConfigFileText.
  const boost::json::value value = boost::json::parse(config_file_text(busy_config()));
  for (auto _ : state) benchmark::DoNotOptimize(boost::json::serialize(value));
}
BENCHMARK(BM_ReferenceDomSerialize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
