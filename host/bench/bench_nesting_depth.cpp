// The deepest nesting each export handles on the command thread's 8 MiB stack: every depth is
// tried in a child process of its own, so a crash is a measurement, not the end of the run.
// Usage: bench_nesting_depth [--max LEVELS] [tree|html|pdf ...]
#include "html_export/export_html.hpp"
#include "pdf_export/export_pdf.hpp"
#include "pdf_export/export_tree.hpp"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pennaro;

// 8 MiB, the command thread's stack as the header gives it. Each export runs on a thread of
// exactly this size.
constexpr std::size_t kStackBytes = 8u * 1024u * 1024u;

// Repeats the level prefix depth times, then adds one line of text. For example, "> " at depth 3
// gives "> > > x^2^ [[Page]]".
std::string nested(const std::string& level, std::size_t depth) {
  std::string markdown;
  markdown.reserve(level.size() * depth + 8);
  for (std::size_t i = 0; i < depth; ++i) markdown += level;
  return markdown + "x^2^ [[Page]]";
}

using Export = std::function<void(const std::string& markdown)>;

// Adapts the std::function to the void* entry point that pthread_create requires.
void* run_export(void* raw) {
  auto* work = static_cast<std::function<void()>*>(raw);
  (*work)();
  return nullptr;
}

// Whether the export of `depth` levels finished in a child process.
bool survives(const Export& run, const std::string& level, std::size_t depth) {
  // Flushing before fork means no buffered output is copied into the child.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::alarm(300);
    std::string markdown = nested(level, depth);
    std::function<void()> work = [&] { run(markdown); };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_t thread;
    // A stack overflow on the thread kills the child with a signal, and the parent reads this as
    // not surviving. A thread that cannot be created exits with 2, which also counts as failure.
    if (pthread_create(&thread, &attributes, run_export, &work) != 0) ::_exit(2);
    pthread_join(thread, nullptr);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The deepest depth up to `max` that survives, found by doubling then halving to 1 %.
std::size_t deepest(const Export& run, const std::string& level, std::size_t max) {
  // Doubles from 1024, capped at max. For example, with max 200,000 the steps are 1024, 2048, …
  // 131,072, then 200,000. If 1024 fails, good stays 0 and the search bisects 0..1024. This
  // assumes every depth below a failing one survives.
  std::size_t good = 0;
  std::size_t bad = 0;
  for (std::size_t depth = 1024;; depth *= 2) {
    depth = std::min(depth, max);
    if (!survives(run, level, depth)) {
      bad = depth;
      break;
    }
    good = depth;
    if (depth == max) return max;
  }
  // The bisection stops once the gap is at most 1 % of good, and at least 1. For example, with
  // good at 50,000 it stops when bad − good ≤ 500.
  while (bad - good > std::max<std::size_t>(1, good / 100)) {
    std::size_t middle = good + (bad - good) / 2;
    (survives(run, level, middle) ? good : bad) = middle;
  }
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  // A --max with no value after it is kept as a name. Names that match no export are ignored.
  std::size_t max = 200'000;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--max") == 0 && i + 1 < argc) {
      max = std::strtoull(argv[++i], nullptr, 10);
    } else {
      wanted.emplace_back(argv[i]);
    }
  }
  if (wanted.empty()) wanted = {"tree", "html", "pdf"};
  // The process id in the path keeps simultaneous runs from sharing a file; it is removed at the
  // end.
  const std::string pdf_path = "/tmp/pennaro-nesting-" + std::to_string(::getpid()) + ".pdf";
  const std::vector<std::pair<std::string, Export>> exports = {
      {"tree", [](const std::string& markdown) { build_export_tree(markdown); }},
      {"html",
       [](const std::string& markdown) {
         render_export_page("/tmp/profond.html", markdown, std::nullopt, false, std::nullopt);
       }},
      {"pdf",
       [&pdf_path](const std::string& markdown) {
         pdf::export_pdf(pdf_path, markdown, std::nullopt, "", "");
       }},
  };
  const std::pair<const char*, const char*> levels[] = {
      {"quotes", "> "}, {"bullets", "- "}, {"ordered", "1. "}, {"quoted bullets", "> - "}};
  std::printf("deepest nesting handled on an 8 MiB stack (searched up to %zu levels)\n", max);
  for (const auto& [name, run] : exports) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
    for (const auto& [label, level] : levels) {
      std::size_t depth = deepest(run, level, max);
      // ">= " marks depths where max itself survived, since nothing deeper was tried.
      std::printf("  %-5s %-15s %s%zu\n", name.c_str(), label, depth == max ? ">= " : "", depth);
    }
  }
  std::remove(pdf_path.c_str());
  return 0;
}
