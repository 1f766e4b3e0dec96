// list_md_siblings on a folder of 10,000 entries (mostly Markdown, mixed case and accents).
#include "lib/dispatch.hpp"
#include "lib/json_text.hpp"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class SiblingFolder {
 public:
  // Creates 10,000 empty files. Prefix and extension both follow i % 8, so five in eight end in
  // ".md", and one each in ".MD", ".txt" and ".markdown". 10007 is prime and 7919 is not a
  // multiple of it, so i × 7919 % 10007 differs for every i, which keeps every name unique.
  SiblingFolder() {
    std::string pattern = (fs::temp_directory_path() / "pennaro-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    const char* prefixes[] = {"Note", "note", "Été", "zoo", "Projet", "ábaco", "Ωmega", "a.b"};
    const char* extensions[] = {".md", ".md", ".md", ".MD", ".md", ".txt", ".md", ".markdown"};
    for (int i = 0; i < 10000; ++i) {
      std::ofstream(root_ / (std::string(prefixes[i % 8]) + " " + std::to_string(i * 7919 % 10007) + extensions[i % 8]));
    }
  }
  ~SiblingFolder() { fs::remove_all(root_); }
  // Plan.md is never created; only its folder matters to the command.
  std::string current() const { return (root_ / "Plan.md").string(); }

 private:
  fs::path root_;
};

void BM_ListMdSiblings(benchmark::State& state) {
  SiblingFolder folder;
  // json_string encodes the path, which holds non-ASCII letters, as a JSON string value.
  const std::string arguments = "{\"current\":" + pennaro::json_string(folder.current()) + "}";
  std::size_t reply_size = 0;
  for (auto _ : state) {
    auto reply = pennaro::dispatch_command("list_md_siblings", arguments);
    // Keeps the last reply's size for the counter.
    reply_size = reply->payload.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_size);
}
BENCHMARK(BM_ListMdSiblings)->Unit(benchmark::kMillisecond);

// Reference: only reading the folder's names, nothing filtered or sorted.
void BM_ReferenceReaddir(benchmark::State& state) {
  SiblingFolder folder;
  const std::string path = fs::path(folder.current()).parent_path().string();
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_ReferenceReaddir)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
