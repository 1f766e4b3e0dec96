// Where the benchmarks find the generator of their Markdown documents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace pennaro::bench {

// shared/bench/gen-doc.py in the working folder or one of its parents, or PENNARO_GEN_DOC.
inline std::filesystem::path gen_doc_script() {
  namespace fs = std::filesystem;
  if (const char* named = std::getenv("PENNARO_GEN_DOC")) return named;
  for (fs::path folder = fs::current_path();; folder = folder.parent_path()) {
    fs::path candidate = folder / "shared" / "bench" / "gen-doc.py";
    if (fs::exists(candidate)) return candidate;
    if (folder == folder.root_path()) break;
  }
  std::cerr << "shared/bench/gen-doc.py not found above " << fs::current_path() << "; set PENNARO_GEN_DOC\n";
  std::exit(1);
}

}  // namespace pennaro::bench
