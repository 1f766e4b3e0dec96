/*
 * Writes an export tree in the compact one-line form described in the header so that tests can
 * compare whole trees as strings. The two public notation overloads join runs or blocks with
 * single spaces. The block visitor and the run writer call notation again for nested runs and
 * blocks, so the recursion follows the tree's depth.
 */
#include "export_tree/tree_notation.hpp"

namespace pennaro::testing {
namespace {

// A space is added before each item except when the output is still empty. Every writer here
// produces non-empty text, so items are always separated.
template <typename Item, typename Write>
std::string joined(const std::vector<Item>& items, Write write) {
  std::string out;
  for (const Item& item : items) {
    if (!out.empty()) out += ' ';
    out += write(item);
  }
  return out;
}

// The flags are written in the fixed order b i s ^ ~ before the quoted text, e.g. bold superscript
// "2" becomes b^"2". The text is not escaped. Any run that is not text, a link or code is written
// as BR.
std::string run_notation(const ExportRun& run) {
  if (const auto* text = std::get_if<export_run::Text>(&run)) {
    std::string flags;
    if (text->bold) flags += 'b';
    if (text->italic) flags += 'i';
    if (text->strike) flags += 's';
    if (text->sup) flags += '^';
    if (text->sub) flags += '~';
    return flags + '"' + text->text + '"';
  }
  if (const auto* link = std::get_if<export_run::Link>(&run))
    return "L<" + link->url + ">(" + notation(link->runs) + ")";
  if (const auto* code = std::get_if<export_run::CodeSpan>(&run)) return '`' + code->text + '`';
  return "BR";
}

// Cells are written next to each other with no separator, e.g. ["a"][].
std::string cells_notation(const std::vector<ExportCell>& cells) {
  std::string out;
  for (const ExportCell& cell : cells) out += "[" + notation(cell) + "]";
  return out;
}

std::string items_notation(const std::vector<ExportListItem>& items) {
  return joined(items, [](const ExportListItem& item) {
    // No task marker gives "", a checked task gives "[x]" and an unchecked task gives "[ ]".
    std::string task = !item.task ? "" : *item.task ? "[x]" : "[ ]";
    return "LI" + task + "(" + notation(item.children) + ")";
  });
}

// Has one overload per block kind for std::visit, which requires every kind to be covered.
struct BlockNotation {
  std::string operator()(const export_block::Paragraph& p) const { return "P(" + notation(p.runs) + ")"; }
  std::string operator()(const export_block::Heading& h) const {
    return "H" + std::to_string(h.level) + "(" + notation(h.runs) + ")";
  }
  std::string operator()(const export_block::BulletList& l) const { return "UL(" + items_notation(l.items) + ")"; }
  std::string operator()(const export_block::OrderedList& l) const {
    return "OL" + std::to_string(l.start) + "(" + items_notation(l.items) + ")";
  }
  std::string operator()(const export_block::Blockquote& q) const { return "Q(" + notation(q.children) + ")"; }
  std::string operator()(const export_block::CodeBlock& c) const {
    // The language brackets appear only when a language is present. The code text is written
    // unescaped between quotes.
    return "CODE" + (c.language ? "[" + *c.language + "]" : std::string()) + '"' + c.text + '"';
  }
  std::string operator()(const export_block::Rule&) const { return "HR"; }
  std::string operator()(const export_block::Image& i) const { return "IMG(" + i.url + "|" + i.alt + ")"; }
  // The header cells come first, then each body row after " / ", e.g. TABLE(["a"] / ["b"]).
  std::string operator()(const export_block::Table& t) const {
    std::string out = "TABLE(" + cells_notation(t.header);
    for (const ExportRow& row : t.rows) out += " / " + cells_notation(row);
    return out + ")";
  }
};

}  // namespace

std::string notation(const std::vector<ExportRun>& runs) { return joined(runs, run_notation); }

std::string notation(const std::vector<ExportBlock>& blocks) {
  return joined(blocks, [](const ExportBlock& block) { return std::visit(BlockNotation{}, block); });
}

}  // namespace pennaro::testing
