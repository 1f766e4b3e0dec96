// The export parser's document as a flat stream of start/end and leaf events,
// in document order; what the export tree builder reads.
#pragma once

#include "parser/export_parser.hpp"

#include <cstdint>
#include <string_view>

namespace pennaro {

enum class MarkdownTag {
  paragraph,
  heading,
  block_quote,
  code_block,
  list,
  item,
  table,
  table_head,  // the header row: its cells come directly inside, with no row of their own
  table_row,
  table_cell,
  emphasis,
  strong,
  strikethrough,
  link,
  image,
};

enum class MarkdownEventKind {
  start,
  end,
  text,  // text, or the literal of a code block between its start and end
  inline_code,
  soft_break,
  hard_break,
  rule,
  task_marker,  // right after the start of a task item
  html,         // raw HTML block or inline HTML
};

struct MarkdownEvent {
  MarkdownEventKind kind = MarkdownEventKind::text;
  MarkdownTag tag = MarkdownTag::paragraph;  // start and end only
  // text, inline_code, html: the text; start of link/image: the destination;
  // start of code_block: the info string.
  std::string_view text;
  int heading_level = 0;    // start of heading
  bool ordered = false;     // start of list
  std::uint64_t start = 1;  // start of an ordered list
  bool fenced = false;      // start of code_block
  bool checked = false;     // task_marker
};

class MarkdownEventSink {
 public:
  virtual void on_event(const MarkdownEvent& event) = 0;

 protected:
  ~MarkdownEventSink() = default;
};

void walk_markdown_events(const ParsedMarkdown& document, MarkdownEventSink& sink);

}  // namespace pennaro
