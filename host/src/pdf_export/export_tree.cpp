// Builds the export tree from the export parser's events.
#include "pdf_export/export_tree.hpp"

#include "parser/export_parser.hpp"
#include "parser/markdown_events.hpp"

#include <utility>

namespace pennaro {
namespace {

// What the container stack can hold, innermost last.
struct QuoteEntry {
  std::vector<ExportBlock> children;
};
// Lists hold finished items only: an item's blocks gather in its own ItemEntry above the list on
// the stack and move here when the item ends.
struct BulletListEntry {
  std::vector<ExportListItem> items;
};
struct OrderedListEntry {
  std::vector<ExportListItem> items;
  std::uint64_t start = 1;
};
// task is set by a task marker only while this item is the innermost entry.
struct ItemEntry {
  std::vector<ExportBlock> children;
  std::optional<bool> task;
};
// Only the level is kept here; the heading's runs gather in pending_ like a paragraph's.
struct HeadingEntry {
  std::uint8_t level = 1;
};
// Text events inside a code block append raw text here instead of making styled runs.
struct CodeEntry {
  std::string text;
  std::optional<std::string> language;
};
using ContainerEntry = std::variant<QuoteEntry, BulletListEntry, OrderedListEntry, ItemEntry, HeadingEntry, CodeEntry>;

// Only one link is open at a time; runs made while it is open go into it, unless an image
// description is open.
struct LinkState {
  std::string url;
  std::vector<ExportRun> runs;
};

// Runs gather in cell while in_cell is set, a finished cell moves into row, and a finished row
// becomes the header or one of rows.
struct TableState {
  std::vector<ExportCell> header;
  std::vector<ExportRow> rows;
  ExportRow row;
  ExportCell cell;
  bool in_cell = false;
};

// An image's description being read, and where its block was put.
struct ImageDescription {
  // The Image block is placed when the image starts, so list and index find it again at the end;
  // the index holds because lists only grow by appending.
  std::vector<ExportRun> runs;
  std::vector<ExportBlock>* list;
  std::size_t index;
};

class TreeBuilder final : public MarkdownEventSink {
 public:
  // HTML events are dropped, so raw HTML leaves nothing in the tree.
  void on_event(const MarkdownEvent& event) override {
    switch (event.kind) {
      case MarkdownEventKind::start: start(event); break;
      case MarkdownEventKind::end: end(event.tag); break;
      case MarkdownEventKind::text:
        if (auto* code = top<CodeEntry>()) {
          code->text += event.text;
        } else {
          add_run(export_run::Text{std::string(event.text), bold_, italic_, strike_});
        }
        break;
      case MarkdownEventKind::inline_code: add_run(export_run::CodeSpan{std::string(event.text)}); break;
      // A soft break becomes a space that keeps the style that is in force.
      case MarkdownEventKind::soft_break: add_run(export_run::Text{" ", bold_, italic_, strike_}); break;
      case MarkdownEventKind::hard_break: add_run(export_run::HardBreak{}); break;
      case MarkdownEventKind::rule:
        // The open paragraph closes first, so text written before the rule stays before it.
        close_pending_runs();
        push_block(export_block::Rule{});
        break;
      case MarkdownEventKind::task_marker:
        if (auto* item = top<ItemEntry>()) item->task = event.checked;
        break;
      case MarkdownEventKind::html: break;
    }
  }

  // After the last event: whatever is still open is dropped.
  std::vector<ExportBlock> finish() {
    close_pending_runs();
    if (document_.empty()) document_.emplace_back(export_block::Paragraph{});
    return std::move(document_);
  }

 private:
  template <typename Entry>
  Entry* top() {
    // Looks only at the innermost entry: a list two levels down does not count.
    return stack_.empty() ? nullptr : std::get_if<Entry>(&stack_.back());
  }

  std::optional<ContainerEntry> pop() {
    // An end with no open entry gives nothing, so an unbalanced end adds no block.
    if (stack_.empty()) return std::nullopt;
    ContainerEntry entry = std::move(stack_.back());
    stack_.pop_back();
    return entry;
  }

  // The children list of the innermost quote or list item, else the document.
  std::vector<ExportBlock>& block_target() {
    // Walks from innermost outward; heading, code and list entries are passed over because they
    // hold no blocks.
    for (auto entry = stack_.rbegin(); entry != stack_.rend(); ++entry) {
      if (auto* quote = std::get_if<QuoteEntry>(&*entry)) return quote->children;
      if (auto* item = std::get_if<ItemEntry>(&*entry)) return item->children;
    }
    return document_;
  }

  void push_block(ExportBlock block) { block_target().push_back(std::move(block)); }

  void close_pending_runs() {
    // No runs means no paragraph, so repeated closes add no empty blocks.
    if (pending_.empty()) return;
    push_block(export_block::Paragraph{std::move(pending_)});
    pending_.clear();
  }

  bool in_table_cell() const { return table_ && table_->in_cell; }

  void add_run(ExportRun run) {
    // Where a run goes, in order of priority: an open image description, then an open link, then a
    // table cell, else the paragraph being built.
    if (!descriptions_.empty()) {
      descriptions_.back().runs.push_back(std::move(run));
    } else if (link_) {
      link_->runs.push_back(std::move(run));
    } else if (in_table_cell()) {
      table_->cell.push_back(std::move(run));
    } else {
      pending_.push_back(std::move(run));
    }
  }

  void start(const MarkdownEvent& event) {
    switch (event.tag) {
      // Nothing is pushed for a paragraph; its runs gather in pending_ until its end event.
      case MarkdownTag::paragraph: break;
      case MarkdownTag::heading:
        close_pending_runs();
        stack_.emplace_back(HeadingEntry{static_cast<std::uint8_t>(event.heading_level)});
        break;
      case MarkdownTag::block_quote:
        close_pending_runs();
        stack_.emplace_back(QuoteEntry{});
        break;
      case MarkdownTag::code_block: {
        close_pending_runs();
        CodeEntry code;
        // Only a fenced block with a non-empty info string gets a language; an indented block gets
        // none.
        if (event.fenced && !event.text.empty()) code.language = std::string(event.text);
        stack_.emplace_back(std::move(code));
        break;
      }
      case MarkdownTag::list:
        close_pending_runs();
        if (event.ordered) {
          stack_.emplace_back(OrderedListEntry{{}, event.start});
        } else {
          stack_.emplace_back(BulletListEntry{});
        }
        break;
      case MarkdownTag::item:
        close_pending_runs();
        stack_.emplace_back(ItemEntry{});
        break;
      case MarkdownTag::table:
        close_pending_runs();
        table_.emplace();
        break;
      case MarkdownTag::table_head:
      case MarkdownTag::table_row:
        // The header and each body row start from an empty row.
        if (table_) table_->row.clear();
        break;
      case MarkdownTag::table_cell:
        if (table_) {
          table_->in_cell = true;
          table_->cell.clear();
        }
        break;
      case MarkdownTag::emphasis: italic_ = true; break;
      case MarkdownTag::strong: bold_ = true; break;
      case MarkdownTag::strikethrough: strike_ = true; break;
      case MarkdownTag::link: link_ = LinkState{std::string(event.text), {}}; break;
      case MarkdownTag::image: {
        // The image leaves its paragraph at once: its block comes before the text around it.
        std::vector<ExportBlock>& list = block_target();
        // The image's block goes where blocks go now, so "a ![x](p) b" gives the Image before the
        // paragraph "a  b".
        list.emplace_back(export_block::Image{std::string(event.text), {}});
        descriptions_.push_back({{}, &list, list.size() - 1});
        break;
      }
    }
  }

  void end(MarkdownTag tag) {
    switch (tag) {
      case MarkdownTag::paragraph: close_pending_runs(); break;
      case MarkdownTag::heading: {
        // If the popped entry is not a heading the level falls back to 1; the runs are taken even
        // when empty, so an empty heading still yields a block.
        std::optional<ContainerEntry> entry = pop();
        const auto* heading = entry ? std::get_if<HeadingEntry>(&*entry) : nullptr;
        std::uint8_t level = heading ? heading->level : 1;
        push_block(export_block::Heading{level, std::move(pending_)});
        pending_.clear();
        break;
      }
      case MarkdownTag::block_quote: {
        // The quote's last paragraph is closed while the quote is still on the stack, so it lands
        // among the quote's children.
        close_pending_runs();
        std::optional<ContainerEntry> entry = pop();
        if (auto* quote = entry ? std::get_if<QuoteEntry>(&*entry) : nullptr) {
          push_block(export_block::Blockquote{std::move(quote->children)});
        }
        break;
      }
      case MarkdownTag::code_block: {
        std::optional<ContainerEntry> entry = pop();
        if (auto* code = entry ? std::get_if<CodeEntry>(&*entry) : nullptr) {
          // Drops exactly one final line feed: "a\nb\n" is kept as "a\nb".
          if (!code->text.empty() && code->text.back() == '\n') code->text.pop_back();
          push_block(export_block::CodeBlock{std::move(code->language), std::move(code->text)});
        }
        break;
      }
      case MarkdownTag::list: {
        close_pending_runs();
        std::optional<ContainerEntry> entry = pop();
        if (!entry) break;
        if (auto* ordered = std::get_if<OrderedListEntry>(&*entry)) {
          push_block(export_block::OrderedList{ordered->start, std::move(ordered->items)});
        } else if (auto* bullets = std::get_if<BulletListEntry>(&*entry)) {
          push_block(export_block::BulletList{std::move(bullets->items)});
        }
        break;
      }
      case MarkdownTag::item: end_item(); break;
      case MarkdownTag::table:
        if (table_) {
          // The state is moved out before reset, so the table block is built from the moved
          // values.
          TableState table = std::move(*table_);
          table_.reset();
          push_block(export_block::Table{std::move(table.header), std::move(table.rows)});
        }
        break;
      case MarkdownTag::table_head:
        if (table_) {
          table_->header = std::move(table_->row);
          table_->row.clear();
        }
        break;
      case MarkdownTag::table_row:
        if (table_) {
          table_->rows.push_back(std::move(table_->row));
          table_->row.clear();
        }
        break;
      case MarkdownTag::table_cell:
        if (table_) {
          table_->row.push_back(std::move(table_->cell));
          table_->cell.clear();
          table_->in_cell = false;
        }
        break;
      case MarkdownTag::emphasis: italic_ = false; break;
      case MarkdownTag::strong: bold_ = false; break;
      case MarkdownTag::strikethrough: strike_ = false; break;
      case MarkdownTag::link: end_link(); break;
      case MarkdownTag::image: end_image(); break;
    }
  }

  void end_item() {
    // Closing first puts the item's text into the item's own children, since the item is still the
    // block target.
    close_pending_runs();
    std::optional<ContainerEntry> entry = pop();
    auto* item = entry ? std::get_if<ItemEntry>(&*entry) : nullptr;
    if (item == nullptr) return;
    ExportListItem done{std::move(item->children), item->task};
    // A finished item goes to the list directly below it; with no list there its blocks are
    // spliced into the enclosing target instead.
    if (auto* ordered = top<OrderedListEntry>()) {
      ordered->items.push_back(std::move(done));
    } else if (auto* bullets = top<BulletListEntry>()) {
      bullets->items.push_back(std::move(done));
    } else {
      for (ExportBlock& child : done.children) push_block(std::move(child));
    }
  }

  void end_link() {
    export_run::Link link;
    if (link_) link = {std::move(link_->runs), std::move(link_->url)};
    link_.reset();
    // Same destinations as add_run, minus the link, which was just reset.
    if (!descriptions_.empty()) {
      descriptions_.back().runs.emplace_back(std::move(link));
    } else if (in_table_cell()) {
      table_->cell.emplace_back(std::move(link));
    } else {
      pending_.emplace_back(std::move(link));
    }
  }

  void end_image() {
    if (descriptions_.empty()) return;
    ImageDescription description = std::move(descriptions_.back());
    descriptions_.pop_back();
    // The slot still holds the Image placed at start, so the get cannot pick another kind.
    auto& image = std::get<export_block::Image>((*description.list)[description.index]);
    image.alt = plain_text(description.runs);
    // An image inside another image's description lends its text to the outer description.
    if (!descriptions_.empty()) {
      auto& outer = descriptions_.back().runs;
      outer.insert(outer.end(), std::make_move_iterator(description.runs.begin()),
                   std::make_move_iterator(description.runs.end()));
    }
  }

  std::vector<ExportBlock> document_;
  std::vector<ContainerEntry> stack_;
  std::vector<ExportRun> pending_;
  std::optional<LinkState> link_;
  std::optional<TableState> table_;
  bool bold_ = false;
  bool italic_ = false;
  bool strike_ = false;
  std::vector<ImageDescription> descriptions_;
};

// Recurses into links' runs; any other run kind, a hard break here, adds one space.
void append_plain_text(const std::vector<ExportRun>& runs, std::string& out) {
  for (const ExportRun& run : runs) {
    if (const auto* text = std::get_if<export_run::Text>(&run)) {
      out += text->text;
    } else if (const auto* code = std::get_if<export_run::CodeSpan>(&run)) {
      out += code->text;
    } else if (const auto* link = std::get_if<export_run::Link>(&run)) {
      append_plain_text(link->runs, out);
    } else {
      out += ' ';
    }
  }
}

// Moves the blocks directly inside `block` (a quote's, or every item's of a list) to `out`.
void take_nested_blocks(ExportBlock& block, std::vector<ExportBlock>& out) {
  // Children are cleared after the move, so the source block keeps no nested blocks.
  auto take = [&out](std::vector<ExportBlock>& children) {
    for (ExportBlock& child : children) out.push_back(std::move(child));
    children.clear();
  };
  if (auto* quote = std::get_if<export_block::Blockquote>(&block)) {
    take(quote->children);
  } else if (auto* bullets = std::get_if<export_block::BulletList>(&block)) {
    for (ExportListItem& item : bullets->items) take(item.children);
  } else if (auto* ordered = std::get_if<export_block::OrderedList>(&block)) {
    for (ExportListItem& item : ordered->items) take(item.children);
  }
}

}  // namespace

ExportBlock::~ExportBlock() {
  // Nested blocks are lifted into a flat list and taken apart one at a time; a quote in a quote in
  // a quote uses three loop turns instead of three nested destructor calls.
  std::vector<ExportBlock> pending;
  take_nested_blocks(*this, pending);
  while (!pending.empty()) {
    // Emptied before it goes, so its own destructor finds nothing nested.
    ExportBlock block = std::move(pending.back());
    pending.pop_back();
    take_nested_blocks(block, pending);
  }
}

std::string plain_text(const std::vector<ExportRun>& runs) {
  std::string out;
  append_plain_text(runs, out);
  return out;
}

std::vector<ExportBlock> build_export_tree(std::string_view markdown) {
  TreeBuilder builder;
  {
    ParsedMarkdown document = export_parser(markdown);
    walk_markdown_events(document, builder);
  }
  std::vector<ExportBlock> blocks = builder.finish();
  // Wikilinks are turned into links on every top-level block before any superscript or subscript
  // marks are applied.
  for (ExportBlock& block : blocks) apply_wikilinks(block);
  for (ExportBlock& block : blocks) apply_sup_sub(block);
  return blocks;
}

}  // namespace pennaro
