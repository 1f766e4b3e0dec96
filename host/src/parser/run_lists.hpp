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

// Blocks nest as deep as the document does (a hundred thousand quotes are a valid document),
// so the walk keeps its own list of the blocks still to visit instead of recursing.
template <typename Visit>
void for_each_run_list(ExportBlock& root, Visit&& visit) {
  std::vector<ExportBlock*> pending{&root};  // next to visit on top
  auto push_reversed = [&pending](std::vector<ExportBlock>& children) {
    for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(&*child);
  };
  while (!pending.empty()) {
    ExportBlock& block = *pending.back();
    pending.pop_back();
    std::visit(
        [&](auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, export_block::Paragraph> || std::is_same_v<Kind, export_block::Heading>) {
            visit(kind.runs);
          } else if constexpr (std::is_same_v<Kind, export_block::BulletList> ||
                               std::is_same_v<Kind, export_block::OrderedList>) {
            for (auto item = kind.items.rbegin(); item != kind.items.rend(); ++item) push_reversed(item->children);
          } else if constexpr (std::is_same_v<Kind, export_block::Blockquote>) {
            push_reversed(kind.children);
          } else if constexpr (std::is_same_v<Kind, export_block::Table>) {
            for (ExportCell& cell : kind.header) visit(cell);
            for (ExportRow& row : kind.rows) {
              for (ExportCell& cell : row) visit(cell);
            }
          }
        },
        static_cast<ExportBlockKind&>(block));
  }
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
