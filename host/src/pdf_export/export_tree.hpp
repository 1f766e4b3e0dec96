// The export tree: the small document model the PDF export draws from.
//
// Built from the export parser's events by `build_export_tree`, then passed
// through the wikilink and superscript/subscript passes. A plain tree of
// values: no sharing, no parent links.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pennaro {

struct ExportRun;
struct ExportBlock;
struct ExportListItem;

// The kinds of inline piece, in their fixed order.
namespace export_run {

// Styled text. `sup` and `sub` are only ever set by the superscript/subscript pass.
struct Text {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool sup = false;
  bool sub = false;
  bool operator==(const Text&) const = default;
};

// A hyperlink or wikilink; `url` may be empty.
struct Link {
  std::vector<ExportRun> runs;
  std::string url;
  bool operator==(const Link&) const;
};

// Inline code; carries no style.
struct CodeSpan {
  std::string text;
  bool operator==(const CodeSpan&) const = default;
};

struct HardBreak {
  bool operator==(const HardBreak&) const = default;
};

}  // namespace export_run

using ExportRunKind =
    std::variant<export_run::Text, export_run::Link, export_run::CodeSpan, export_run::HardBreak>;

// One inline piece: exactly one of the kinds above (use std::visit / std::get_if).
struct ExportRun : ExportRunKind {
  using ExportRunKind::ExportRunKind;
  using ExportRunKind::operator=;
};

// A table cell is its runs; a row is its cells.
using ExportCell = std::vector<ExportRun>;
using ExportRow = std::vector<ExportCell>;

// The kinds of block, in their fixed order.
namespace export_block {

// A paragraph, or the text of a tight list item.
struct Paragraph {
  std::vector<ExportRun> runs;
  bool operator==(const Paragraph&) const;
};

// `level` is 1 to 6.
struct Heading {
  std::uint8_t level = 1;
  std::vector<ExportRun> runs;
  bool operator==(const Heading&) const;
};

struct BulletList {
  std::vector<ExportListItem> items;
  bool operator==(const BulletList&) const;
};

// `start` is the number of the first item as written.
struct OrderedList {
  std::uint64_t start = 1;
  std::vector<ExportListItem> items;
  bool operator==(const OrderedList&) const;
};

struct Blockquote {
  std::vector<ExportBlock> children;
  bool operator==(const Blockquote&) const;
};

// `language` is the fence's whole info string when not empty; `text` has no final line feed.
struct CodeBlock {
  std::optional<std::string> language;
  std::string text;
  bool operator==(const CodeBlock&) const = default;
};

struct Rule {
  bool operator==(const Rule&) const = default;
};

// An image hoisted out of its paragraph: `url` as written, `alt` the plain text of its description.
struct Image {
  std::string url;
  std::string alt;
  bool operator==(const Image&) const = default;
};

// Column alignments are not kept.
struct Table {
  std::vector<ExportCell> header;
  std::vector<ExportRow> rows;
  bool operator==(const Table&) const;
};

}  // namespace export_block

using ExportBlockKind =
    std::variant<export_block::Paragraph, export_block::Heading, export_block::BulletList,
                 export_block::OrderedList, export_block::Blockquote, export_block::CodeBlock,
                 export_block::Rule, export_block::Image, export_block::Table>;

// One block of the document: exactly one of the kinds above.
struct ExportBlock : ExportBlockKind {
  using ExportBlockKind::ExportBlockKind;
  using ExportBlockKind::operator=;
  ExportBlock() = default;
  ExportBlock(const ExportBlock&) = default;
  ExportBlock(ExportBlock&&) = default;
  ExportBlock& operator=(const ExportBlock&) = default;
  ExportBlock& operator=(ExportBlock&&) = default;
  // Takes the blocks nested inside apart one level at a time, so that a tree of any depth
  // goes in constant stack (the implicit one would recurse once per level).
  ~ExportBlock();
};

// `task`: absent for an ordinary item, false for "[ ]", true for "[x]".
struct ExportListItem {
  std::vector<ExportBlock> children;
  std::optional<bool> task;
  bool operator==(const ExportListItem&) const;
};

// Deep comparison, defined once every type above is complete. Written out member by member,
// in declaration order: clang 14 crashes deducing a defaulted comparison that reaches itself
// through the variant.
inline bool export_run::Link::operator==(const Link& o) const { return runs == o.runs && url == o.url; }
inline bool export_block::Paragraph::operator==(const Paragraph& o) const { return runs == o.runs; }
inline bool export_block::Heading::operator==(const Heading& o) const { return level == o.level && runs == o.runs; }
inline bool export_block::BulletList::operator==(const BulletList& o) const { return items == o.items; }
inline bool export_block::OrderedList::operator==(const OrderedList& o) const {
  return start == o.start && items == o.items;
}
inline bool export_block::Blockquote::operator==(const Blockquote& o) const { return children == o.children; }
inline bool export_block::Table::operator==(const Table& o) const { return header == o.header && rows == o.rows; }
inline bool ExportListItem::operator==(const ExportListItem& o) const {
  return children == o.children && task == o.task;
}

// Calls `visit` on `root` and on every block nested inside it (quotes' children, list items'
// children), in document order. Blocks nest as deep as the document does (a hundred thousand
// quotes are a valid document), so the walk keeps its own list instead of recursing.
// `Block` is ExportBlock or const ExportBlock.
template <typename Block, typename Visit>
void for_each_block(Block& root, Visit&& visit) {
  std::vector<Block*> pending{&root};  // next to visit on top
  auto push_reversed = [&pending](auto& children) {
    for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(&*child);
  };
  while (!pending.empty()) {
    Block& block = *pending.back();
    pending.pop_back();
    visit(block);
    if (auto* quote = std::get_if<export_block::Blockquote>(&block)) {
      push_reversed(quote->children);
    } else if (auto* bullets = std::get_if<export_block::BulletList>(&block)) {
      for (auto item = bullets->items.rbegin(); item != bullets->items.rend(); ++item) push_reversed(item->children);
    } else if (auto* ordered = std::get_if<export_block::OrderedList>(&block)) {
      for (auto item = ordered->items.rbegin(); item != ordered->items.rend(); ++item) push_reversed(item->children);
    }
  }
}

// The top-level blocks of `markdown`: events read, tree built, at least one block
// (an empty Paragraph for an empty document), then the wikilink pass and the
// superscript/subscript pass over every top-level block. Cannot fail.
std::vector<ExportBlock> build_export_tree(std::string_view markdown);

// The runs' texts in order: Text and CodeSpan give their text, a Link the plain
// text of its runs, a HardBreak one space.
std::string plain_text(const std::vector<ExportRun>& runs);

// The two text passes (defined with the parser, which owns the reading rules).

// Turns "[[Target]]" inside Text runs into Links to "Target.md", on every run
// list of the block (paragraphs, headings, list items, quotes, table cells).
void apply_wikilinks(ExportBlock& block);
void mark_wikilinks(std::vector<ExportRun>& runs);

enum class DelimitedMark { superscript, subscript };

// For every run list of the block: "^" pairs become superscript, then "~" pairs subscript.
void apply_sup_sub(ExportBlock& block);
// One delimiter over one run list: the text between two `delimiter`s (not empty,
// no line feed, no white space at either end) gets `mark`; the delimiters vanish.
void mark_delimited(std::vector<ExportRun>& runs, char delimiter, DelimitedMark mark);

}  // namespace pennaro
