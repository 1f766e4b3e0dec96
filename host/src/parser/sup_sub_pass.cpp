// Superscript "^x^" and subscript "~x~" inside one text run.
#include "parser/run_lists.hpp"
#include "parser/white_space.hpp"

namespace pennaro {

void mark_delimited(std::vector<ExportRun>& runs, char delimiter, DelimitedMark mark) {
  // The text after each marked pair is searched in turn, as a run of its own; only its
  // first two delimiters are tried, and a refused pair leaves the rest as it is.
  scan_text_runs(runs, [&](const export_run::Text& text) {
    std::vector<ExportRun> pieces;
    std::string_view rest = text.text;
    for (;;) {
      std::size_t open = rest.find(delimiter);
      std::size_t close = open == std::string_view::npos ? std::string_view::npos : rest.find(delimiter, open + 1);
      if (close == std::string_view::npos) break;
      std::string_view content = rest.substr(open + 1, close - open - 1);
      if (!is_pair_content(content)) break;
      if (open > 0) pieces.emplace_back(restyled(text, rest.substr(0, open)));
      export_run::Text marked = restyled(text, content);
      (mark == DelimitedMark::superscript ? marked.sup : marked.sub) = true;
      pieces.emplace_back(std::move(marked));
      rest.remove_prefix(close + 1);
    }
    if (!pieces.empty() && !rest.empty()) pieces.emplace_back(restyled(text, rest));
    return pieces;
  });
}

void apply_sup_sub(ExportBlock& block) {
  for_each_run_list(block, [](std::vector<ExportRun>& runs) {
    mark_delimited(runs, '^', DelimitedMark::superscript);
    mark_delimited(runs, '~', DelimitedMark::subscript);
  });
}

}  // namespace pennaro
