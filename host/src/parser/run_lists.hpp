// Visits every run list of an export block, as the text passes walk it:
// paragraph and heading runs, list items' and quotes' blocks in turn, then
// every table cell (header first). Code blocks, rules and images have none.
#pragma once

#include "pdf_export/export_tree.hpp"

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace pennaro {

template <typename Visit>
void for_each_run_list(ExportBlock& block, Visit&& visit) {
  std::visit(
      [&](auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, export_block::Paragraph> || std::is_same_v<Kind, export_block::Heading>) {
          visit(kind.runs);
        } else if constexpr (std::is_same_v<Kind, export_block::BulletList> ||
                             std::is_same_v<Kind, export_block::OrderedList>) {
          for (ExportListItem& item : kind.items) {
            for (ExportBlock& child : item.children) for_each_run_list(child, visit);
          }
        } else if constexpr (std::is_same_v<Kind, export_block::Blockquote>) {
          for (ExportBlock& child : kind.children) for_each_run_list(child, visit);
        } else if constexpr (std::is_same_v<Kind, export_block::Table>) {
          for (ExportCell& cell : kind.header) visit(cell);
          for (ExportRow& row : kind.rows) {
            for (ExportCell& cell : row) visit(cell);
          }
        }
      },
      static_cast<ExportBlockKind&>(block));
}

// Visits the Text runs of `runs` by index, descending into links; code spans and
// breaks are passed over. `step(runs, index, text)` may splice the list and
// returns the index of the next run to visit.
template <typename Step>
void scan_text_runs(std::vector<ExportRun>& runs, Step&& step) {
  std::size_t index = 0;
  while (index < runs.size()) {
    if (auto* link = std::get_if<export_run::Link>(&runs[index])) {
      scan_text_runs(link->runs, step);
      ++index;
    } else if (const auto* text = std::get_if<export_run::Text>(&runs[index])) {
      index = step(runs, index, *text);
    } else {
      ++index;
    }
  }
}

// Replaces the run at `index` by `pieces`, in its place.
inline void splice_runs(std::vector<ExportRun>& runs, std::size_t index, std::vector<ExportRun>&& pieces) {
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(index));
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(pieces.begin()),
              std::make_move_iterator(pieces.end()));
}

}  // namespace pennaro
