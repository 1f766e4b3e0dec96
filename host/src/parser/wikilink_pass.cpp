// "[[Target]]" inside one text run becomes a link to the sibling document "Target.md".
#include "parser/run_lists.hpp"

namespace pennaro {
namespace {

bool is_wikilink_target(std::string_view target) {
  return !target.empty() && target.find_first_of("[]\n") == std::string_view::npos;
}

export_run::Text restyled(const export_run::Text& like, std::string text) {
  export_run::Text run = like;
  run.text = std::move(text);
  return run;
}

std::size_t mark_wikilink(std::vector<ExportRun>& runs, std::size_t index, const export_run::Text& text) {
  // Only the first "[[" of a run is tried; a bad target leaves the whole run as it is.
  std::size_t open = text.text.find("[[");
  std::size_t close = open == std::string::npos ? std::string::npos : text.text.find("]]", open + 2);
  if (close == std::string::npos) return index + 1;
  std::string target = text.text.substr(open + 2, close - open - 2);
  if (!is_wikilink_target(target)) return index + 1;

  std::vector<ExportRun> pieces;
  if (open > 0) pieces.emplace_back(restyled(text, text.text.substr(0, open)));
  std::size_t link_at = index + pieces.size();
  std::string url = target + ".md";
  pieces.emplace_back(export_run::Link{{restyled(text, std::move(target))}, std::move(url)});
  if (close + 2 < text.text.size()) pieces.emplace_back(restyled(text, text.text.substr(close + 2)));
  splice_runs(runs, index, std::move(pieces));
  // The text after "]]" may hold further wikilinks.
  return link_at + 1;
}

}  // namespace

void mark_wikilinks(std::vector<ExportRun>& runs) { scan_text_runs(runs, mark_wikilink); }

void apply_wikilinks(ExportBlock& block) {
  for_each_run_list(block, [](std::vector<ExportRun>& runs) { mark_wikilinks(runs); });
}

}  // namespace pennaro
