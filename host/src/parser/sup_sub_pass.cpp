// Superscript "^x^" and subscript "~x~" inside one text run.
#include "parser/run_lists.hpp"
#include "parser/white_space.hpp"

namespace pennaro {

void mark_delimited(std::vector<ExportRun>& runs, char delimiter, DelimitedMark mark) {
  scan_text_runs(runs, [&](std::vector<ExportRun>& list, std::size_t index, const export_run::Text& text) {
    // Only the first two delimiters of a run are tried.
    std::size_t open = text.text.find(delimiter);
    std::size_t close = open == std::string::npos ? std::string::npos : text.text.find(delimiter, open + 1);
    if (close == std::string::npos ||
        !is_pair_content(std::string_view(text.text).substr(open + 1, close - open - 1))) {
      return index + 1;
    }

    std::vector<ExportRun> pieces;
    auto piece = [&](std::string part) {
      export_run::Text run = text;
      run.text = std::move(part);
      return run;
    };
    if (open > 0) pieces.emplace_back(piece(text.text.substr(0, open)));
    std::size_t marked_at = index + pieces.size();
    export_run::Text marked = piece(text.text.substr(open + 1, close - open - 1));
    (mark == DelimitedMark::superscript ? marked.sup : marked.sub) = true;
    pieces.emplace_back(std::move(marked));
    if (close + 1 < text.text.size()) pieces.emplace_back(piece(text.text.substr(close + 1)));
    splice_runs(list, index, std::move(pieces));
    return marked_at + 1;
  });
}

void apply_sup_sub(ExportBlock& block) {
  for_each_run_list(block, [](std::vector<ExportRun>& runs) {
    mark_delimited(runs, '^', DelimitedMark::superscript);
    mark_delimited(runs, '~', DelimitedMark::subscript);
  });
}

}  // namespace pennaro
