// Visits every run list of an export block, as the text passes walk it:
// paragraph and heading runs, list items' and quotes' blocks in turn, then
// every table cell (header first). Code blocks, rules and images have none.
#pragma once

#include "pdf_export/export_tree.hpp"

#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pennaro {

template <typename Visit>
void for_each_run_list(ExportBlock& root, Visit&& visit) {
  for_each_block(root, [&](ExportBlock& block) {
    if (auto* paragraph = std::get_if<export_block::Paragraph>(&block)) {
      visit(paragraph->runs);
    } else if (auto* heading = std::get_if<export_block::Heading>(&block)) {
      visit(heading->runs);
    } else if (auto* table = std::get_if<export_block::Table>(&block)) {
      for (ExportCell& cell : table->header) visit(cell);
      for (ExportRow& row : table->rows) {
        for (ExportCell& cell : row) visit(cell);
      }
    }
  });
}

// Visits the Text runs of `runs` in order, descending into links; code spans and
// breaks are passed over. `split(text)` gives the runs that replace a Text run, or
// nothing to keep it; replacements are not visited again. The list is rebuilt once,
// not spliced at every replacement, so the pass stays linear on long paragraphs.
template <typename Split>
void scan_text_runs(std::vector<ExportRun>& runs, Split&& split) {
  std::vector<ExportRun> rebuilt;
  bool changed = false;
  for (std::size_t index = 0; index < runs.size(); ++index) {
    std::vector<ExportRun> pieces;
    if (auto* link = std::get_if<export_run::Link>(&runs[index])) {
      scan_text_runs(link->runs, split);
    } else if (const auto* text = std::get_if<export_run::Text>(&runs[index])) {
      pieces = split(*text);
    }
    if (!pieces.empty() && !changed) {
      changed = true;
      rebuilt.reserve(runs.size() + pieces.size());
      rebuilt.insert(rebuilt.end(), std::make_move_iterator(runs.begin()),
                     std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(index)));
    }
    if (!changed) continue;
    if (pieces.empty()) {
      rebuilt.push_back(std::move(runs[index]));
    } else {
      rebuilt.insert(rebuilt.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    }
  }
  if (changed) runs = std::move(rebuilt);
}

// A Text run holding `text` with the style of `like`.
inline export_run::Text restyled(const export_run::Text& like, std::string_view text) {
  return export_run::Text{std::string(text), like.bold, like.italic, like.strike, like.sup, like.sub};
}

}  // namespace pennaro
