// "[[Target]]" inside one text run becomes a link to the sibling document "Target.md".
#include "parser/run_lists.hpp"

namespace pennaro {
namespace {

bool is_wikilink_target(std::string_view target) {
  return !target.empty() && target.find_first_of("[]\n") == std::string_view::npos;
}

// The text after each link found is searched in turn, as a run of its own; only the first
// "[[" of a run is tried, and a bad target leaves the rest of the run as it is.
std::vector<ExportRun> split_wikilinks(const export_run::Text& text) {
  std::vector<ExportRun> pieces;
  std::string_view rest = text.text;
  for (;;) {
    std::size_t open = rest.find("[[");
    std::size_t close = open == std::string_view::npos ? std::string_view::npos : rest.find("]]", open + 2);
    if (close == std::string_view::npos) break;
    std::string_view target = rest.substr(open + 2, close - open - 2);
    if (!is_wikilink_target(target)) break;
    if (open > 0) pieces.emplace_back(restyled(text, rest.substr(0, open)));
    pieces.emplace_back(export_run::Link{{restyled(text, target)}, std::string(target) + ".md"});
    rest.remove_prefix(close + 2);
  }
  if (!pieces.empty() && !rest.empty()) pieces.emplace_back(restyled(text, rest));
  return pieces;
}

}  // namespace

void mark_wikilinks(std::vector<ExportRun>& runs) { scan_text_runs(runs, split_wikilinks); }

void apply_wikilinks(ExportBlock& block) {
  for_each_run_list(block, [](std::vector<ExportRun>& runs) { mark_wikilinks(runs); });
}

}  // namespace pennaro
