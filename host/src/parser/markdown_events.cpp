/*
 * Walks the parsed cmark-gfm tree with the library's iterator and turns it into a flat stream of
 * MarkdownEvent values handed to a sink one by one. Container nodes give a start event on enter
 * and an end event on exit; leaves give their events on enter only, and a code block expands into
 * start, text and end. Table and strikethrough nodes are recognised through type variables that
 * their extensions fill in at registration, so the document must come from export_parser. Text in
 * the events is a view into strings held by the tree, so a sink that keeps it must copy it while
 * the ParsedMarkdown still exists.
 */
#include "parser/markdown_events.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <optional>

// Node types the table and strikethrough extensions register at run time.
extern "C" {
// These are variables set at run time, not constants, so they cannot be case labels; container_tag
// tests them with plain comparisons after its switch.
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace pennaro {
namespace {

// Leaf events read no tag, so the paragraph default only fills the field.
MarkdownEvent make_event(MarkdownEventKind kind, MarkdownTag tag = MarkdownTag::paragraph, std::string_view text = {}) {
  MarkdownEvent event;
  event.kind = kind;
  event.tag = tag;
  event.text = text;
  return event;
}

// cmark returns null for some absent strings, such as a missing URL or info string; an empty view
// stands in, since a string_view cannot be built from null.
std::string_view view(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// No tag means the node is treated as a leaf: emit_leaf emits it or drops it.
std::optional<MarkdownTag> container_tag(cmark_node* node) {
  cmark_node_type type = cmark_node_get_type(node);
  switch (type) {
    case CMARK_NODE_PARAGRAPH: return MarkdownTag::paragraph;
    case CMARK_NODE_HEADING: return MarkdownTag::heading;
    case CMARK_NODE_BLOCK_QUOTE: return MarkdownTag::block_quote;
    case CMARK_NODE_LIST: return MarkdownTag::list;
    case CMARK_NODE_ITEM: return MarkdownTag::item;
    case CMARK_NODE_EMPH: return MarkdownTag::emphasis;
    case CMARK_NODE_STRONG: return MarkdownTag::strong;
    case CMARK_NODE_LINK: return MarkdownTag::link;
    case CMARK_NODE_IMAGE: return MarkdownTag::image;
    default: break;
  }
  if (type == CMARK_NODE_TABLE) return MarkdownTag::table;
  if (type == CMARK_NODE_TABLE_ROW) {
    // The header row gets its own tag, so the reader can tell header cells from body cells without
    // looking at the row's position.
    return cmark_gfm_extensions_get_table_row_is_header(node) ? MarkdownTag::table_head : MarkdownTag::table_row;
  }
  if (type == CMARK_NODE_TABLE_CELL) return MarkdownTag::table_cell;
  if (type == CMARK_NODE_STRIKETHROUGH) return MarkdownTag::strikethrough;
  return std::nullopt;
}

// A task item is an ordinary list item whose syntax extension is the tasklist one; if the lookup
// finds nothing, no item counts as a task.
bool is_task_item(cmark_node* node) {
  // Looked up once: the extensions are registered before any document is parsed.
  static cmark_syntax_extension* const tasklist = cmark_find_syntax_extension("tasklist");
  return tasklist != nullptr && cmark_node_get_syntax_extension(node) == tasklist;
}

void emit_start(cmark_node* node, MarkdownTag tag, MarkdownEventSink& sink) {
  MarkdownEvent event = make_event(MarkdownEventKind::start, tag);
  switch (tag) {
    case MarkdownTag::heading: event.heading_level = cmark_node_get_heading_level(node); break;
    case MarkdownTag::list:
      event.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
      event.start = static_cast<std::uint64_t>(cmark_node_get_list_start(node));
      break;
    case MarkdownTag::link:
    // Only the destination rides on the start event; the link text or alt text follows as child
    // events before the end.
    case MarkdownTag::image: event.text = view(cmark_node_get_url(node)); break;
    default: break;
  }
  sink.on_event(event);
  // The marker comes after the item's start, so the reader already has the item open when it sees
  // the check state.
  if (tag == MarkdownTag::item && is_task_item(node)) {
    MarkdownEvent marker = make_event(MarkdownEventKind::task_marker);
    marker.checked = cmark_gfm_extensions_get_tasklist_item_checked(node);
    sink.on_event(marker);
  }
}

// Leaves come from the iterator as a single enter event.
void emit_leaf(cmark_node* node, MarkdownEventSink& sink) {
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
      sink.on_event(make_event(MarkdownEventKind::text, MarkdownTag::paragraph, view(cmark_node_get_literal(node))));
      break;
    case CMARK_NODE_CODE:
      sink.on_event(
          make_event(MarkdownEventKind::inline_code, MarkdownTag::paragraph, view(cmark_node_get_literal(node))));
      break;
    case CMARK_NODE_SOFTBREAK: sink.on_event(make_event(MarkdownEventKind::soft_break)); break;
    case CMARK_NODE_LINEBREAK: sink.on_event(make_event(MarkdownEventKind::hard_break)); break;
    case CMARK_NODE_THEMATIC_BREAK: sink.on_event(make_event(MarkdownEventKind::rule)); break;
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_HTML_INLINE:
      sink.on_event(make_event(MarkdownEventKind::html, MarkdownTag::paragraph, view(cmark_node_get_literal(node))));
      break;
    case CMARK_NODE_CODE_BLOCK: {
      int length = 0, offset = 0;
      char character = 0;
      MarkdownEvent start =
          make_event(MarkdownEventKind::start, MarkdownTag::code_block, view(cmark_node_get_fence_info(node)));
      // The out parameters are required by the call; only its nonzero result is kept, telling a
      // fenced block from an indented one.
      start.fenced = cmark_node_get_fenced(node, &length, &offset, &character) != 0;
      sink.on_event(start);
      // The whole literal goes out as one text event, line breaks included; splitting it into
      // lines is left to the reader.
      sink.on_event(make_event(MarkdownEventKind::text, MarkdownTag::paragraph, view(cmark_node_get_literal(node))));
      sink.on_event(make_event(MarkdownEventKind::end, MarkdownTag::code_block));
      break;
    }
    // Leaf types not listed here produce no event.
    default: break;
  }
}

}  // namespace

void walk_markdown_events(const ParsedMarkdown& document, MarkdownEventSink& sink) {
  cmark_iter* iter = cmark_iter_new(document.root());
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    // The root produces no event, so the stream begins with the first top-level block.
    if (cmark_node_get_type(node) == CMARK_NODE_DOCUMENT) continue;
    std::optional<MarkdownTag> tag = container_tag(node);
    if (!tag) {
      // A leaf is only emitted on enter, so it can never be emitted twice. For "*a*", the stream
      // is: start paragraph, start emphasis, text "a", end emphasis, end paragraph.
      if (event == CMARK_EVENT_ENTER) emit_leaf(node, sink);
      continue;
    }
    if (event == CMARK_EVENT_ENTER) {
      emit_start(node, *tag, sink);
    } else {
      sink.on_event(make_event(MarkdownEventKind::end, *tag));
    }
  }
  cmark_iter_free(iter);
}

}  // namespace pennaro
