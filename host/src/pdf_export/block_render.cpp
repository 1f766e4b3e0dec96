#include "pdf_export/block_render.hpp"

#include "pdf_export/place_image.hpp"
#include "pdf_export/run_layout.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_export/utf8.hpp"

#include <algorithm>
#include <type_traits>

namespace pennaro::pdf {
namespace {

constexpr float kBodySize = 11.0f;
constexpr float kCodeSize = 10.0f;
constexpr float kCaptionSize = 9.35f;
constexpr float kListIndent = 6.0f;
constexpr float kQuoteIndent = 5.0f;

float heading_size(unsigned level) {
  static constexpr float kSizes[] = {22.0f, 18.0f, 15.0f, 13.0f, 12.0f, 11.5f};
  return kSizes[std::clamp(level, 1u, 6u) - 1];
}

void stroke(PdfWriter& writer, float thickness, float x1, float y1, float x2, float y2) {
  writer.document->set_outline_thickness(current_layer(writer), thickness);
  writer.document->add_line(current_layer(writer), to_points(x1, y1), to_points(x2, y2));
}

void render_paragraph(RenderContext& c, const export_block::Paragraph& p, float indent) {
  layout_paragraph(c.writer, c.fonts, p.runs, kBodySize, indent, false);
  c.writer.cursor += 0.4f * line_height(kBodySize);
}

// The height of what a block draws before its first line of text ends (0 when it draws no text
// first): what must stand on the page under a heading for the heading to stay there.
float first_line_height(const ExportBlock* block) {
  // Quotes draw nothing before their first child: look through them without recursing.
  while (block != nullptr) {
    const auto* q = std::get_if<export_block::Blockquote>(block);
    if (q == nullptr) break;
    block = q->children.empty() ? nullptr : &q->children.front();
  }
  if (block == nullptr) return 0;
  if (const auto* p = std::get_if<export_block::Paragraph>(block)) {
    std::vector<LayoutPiece> pieces;
    flatten_runs(p->runs, false, false, pieces);
    const bool text = std::any_of(pieces.begin(), pieces.end(), [](const LayoutPiece& piece) { return !piece.text.empty(); });
    return text ? line_height(kBodySize) : 0;
  }
  if (const auto* h = std::get_if<export_block::Heading>(block)) return 1.5f * line_height(heading_size(h->level));
  if (const auto* code = std::get_if<export_block::CodeBlock>(block)) {
    return code->text.empty() ? 0 : 2.0f + line_height(kCodeSize);
  }
  if (std::holds_alternative<export_block::Table>(*block)) return 2.0f + line_height(kBodySize) + 3.0f;
  if (std::holds_alternative<export_block::Rule>(*block)) return 5.0f;
  return line_height(kBodySize);  // a list's first marker line, an image's first line at least
}

void render_heading(RenderContext& c, const export_block::Heading& h, float indent, const ExportBlock* next) {
  PdfWriter& w = c.writer;
  const std::string number = heading_number(w.heading_counters, h.level);
  const float s = heading_size(h.level);
  const float lh = line_height(s);
  std::vector<ExportRun> line;
  line.reserve(h.runs.size() + 1);
  line.push_back(export_run::Text{number + "  "});
  line.insert(line.end(), h.runs.begin(), h.runs.end());
  std::vector<LayoutPiece> pieces;
  flatten_runs(line, false, true, pieces);
  // A heading stays at the foot of a page only with the first line that follows it; otherwise
  // it starts the next page. The outline entry opens the page the heading is drawn on.
  const float lines = static_cast<float>(wrap_pieces(c.fonts, pieces, s, line_width_mm(s, indent)).size());
  const float needed = 0.5f * lh + lines * lh + 0.3f * lh + first_line_height(next);
  if (w.cursor > kTopCursorMm && w.cursor + needed > kBottomLimitMm) {
    new_page(w);
  } else {
    w.cursor += 0.5f * lh;
    ensure_room(w, lh);
  }
  const std::string title = plain_text(h.runs);
  if (!title.empty()) w.document->add_bookmark(number + " " + title, w.pages[w.current_page].first);
  layout_pieces(w, c.fonts, pieces, s, indent);
  w.cursor += 0.3f * lh;
}

// The bar of a quote that started at `top` on `top_page`, drawn once its content is done: every
// page the quote runs over gets its part, down to where the page was left.
void draw_quote_bar(PdfWriter& w, float indent, float top, std::size_t top_page) {
  const float x = kLeftEdgeMm + indent;
  for (std::size_t page = top_page; page < w.current_page; ++page) {
    const float start = page == top_page ? top : kTopCursorMm;
    const float end = w.page_bottoms[page];
    if (end <= start) continue;  // the quote's first block moved straight to the next page
    w.document->set_outline_thickness(w.pages[page].second, 1.2f);
    w.document->add_line(w.pages[page].second, to_points(x, page_y(start)), to_points(x, page_y(end)));
  }
  const float start = w.current_page == top_page ? top : kTopCursorMm;
  stroke(w, 1.2f, x, page_y(start), x, page_y(w.cursor));
}

// Source lines: "\r\n" counts as "\n", a final line break opens no further line.
std::vector<std::string_view> code_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Tabs stop at every fourth column.
std::string expand_tabs(std::string_view line) {
  if (line.find('\t') == std::string_view::npos) return std::string(line);
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t start = i;
    const char32_t c = next_scalar(line, i);
    if (c == '\t') {
      const std::size_t stop = (column / 4 + 1) * 4;
      out.append(stop - column, ' ');
      column = stop;
    } else {
      out.append(line.substr(start, i - start));
      ++column;
    }
  }
  return out;
}

void render_code(RenderContext& c, const export_block::CodeBlock& code, float indent) {
  PdfWriter& w = c.writer;
  const float lh = line_height(kCodeSize);
  const float x = 24.0f + indent;
  // A line wider than the text block goes on under itself, each continuation marked in the margin.
  const float width = std::max(kLeftEdgeMm + kTextWidthMm - x, 10.0f * char_width(kCodeSize));
  w.cursor += 2.0f;
  for (std::string_view source : code_lines(code.text)) {
    const std::string line = expand_tabs(source);
    const std::vector<std::string_view> parts = split_at_width(c.fonts, FontStyle::mono, line, kCodeSize, width);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      ensure_room(w, lh);
      const float baseline = page_y(w.cursor) - size_mm(kCodeSize);
      if (k > 0) draw_text(w, c.fonts, FontStyle::mono, "\u21AA", kCodeSize, kLeftEdgeMm + indent, baseline);
      if (!parts[k].empty()) draw_text(w, c.fonts, FontStyle::mono, parts[k], kCodeSize, x, baseline);
      w.cursor += lh;
    }
  }
  w.cursor += 2.0f;
}

void render_rule(RenderContext& c) {
  PdfWriter& w = c.writer;
  w.cursor += 3.0f;
  ensure_room(w, 2.0f);
  stroke(w, 0.5f, kLeftEdgeMm, page_y(w.cursor), kLeftEdgeMm + kTextWidthMm, page_y(w.cursor));
  w.cursor += 3.0f;
}

void render_image(RenderContext& c, const export_block::Image& image, float indent) {
  PdfWriter& w = c.writer;
  if (!place_image(w, image.url, c.image_folder, indent, c.limits)) {
    std::string text = "[Image manquante : " + image.alt;
    if (!image.url.empty()) text += " (" + image.url + ")";
    text += "]";
    layout_pieces(w, c.fonts, {LayoutPiece{std::move(text)}}, kBodySize, indent);
  }
  if (!image.alt.empty()) {
    LayoutPiece caption{image.alt};
    caption.italic = true;
    layout_pieces(w, c.fonts, {caption}, kCaptionSize, indent);
  }
  w.cursor += 0.5f * line_height(kBodySize);
}

struct TableRow {
  std::vector<std::vector<LayoutLine>> cells;
  std::size_t lines = 0;  // of its tallest cell
  float height = 0;
};

void render_table(RenderContext& c, const export_block::Table& table, float indent) {
  std::size_t ncols = table.header.size();
  for (const ExportRow& row : table.rows) ncols = std::max(ncols, row.size());
  if (ncols == 0) return;
  PdfWriter& w = c.writer;
  const float lh11 = line_height(kBodySize);
  w.cursor += 2.0f;
  const float cw = (kTextWidthMm - indent) / static_cast<float>(ncols);
  const float wrap = std::max(cw - 3.0f, 4.0f * char_width(kBodySize));

  const std::vector<ExportRun> empty_cell;
  const auto lay_out = [&](const ExportRow& cells, bool bold) {
    TableRow row;
    std::size_t most = 0;
    for (std::size_t k = 0; k < ncols; ++k) {
      row.cells.push_back(wrap_cell(c.fonts, k < cells.size() ? cells[k] : empty_cell, wrap, bold));
      most = std::max(most, row.cells.back().size());
    }
    row.lines = most;
    row.height = static_cast<float>(most) * lh11 + 3.0f;
    return row;
  };
  std::vector<TableRow> rows;
  rows.push_back(lay_out(table.header, true));
  for (const ExportRow& body : table.rows) rows.push_back(lay_out(body, false));

  const float x0 = kLeftEdgeMm + indent;
  const float right = x0 + static_cast<float>(ncols) * cw;
  // Lines [first, last) of every cell of a row, with the row's borders around them.
  const auto draw_part = [&](const TableRow& row, std::size_t first, std::size_t last) {
    const float top = w.cursor;
    for (std::size_t k = 0; k < ncols; ++k) {
      const std::vector<LayoutLine>& lines = row.cells[k];
      for (std::size_t j = first; j < std::min(last, lines.size()); ++j) {
        const float x = x0 + static_cast<float>(k) * cw + 1.5f;
        const float baseline =
            page_y(top + (1.5f + baseline_offset(kBodySize) + static_cast<float>(j - first) * lh11));
        draw_tokens(w, lines[j], x, baseline, kBodySize, false);
      }
    }
    const float bottom = top + static_cast<float>(last - first) * lh11 + 3.0f;
    stroke(w, 0.4f, x0, page_y(top), right, page_y(top));
    w.document->add_line(current_layer(w), to_points(x0, page_y(bottom)), to_points(right, page_y(bottom)));
    for (std::size_t i = 0; i <= ncols; ++i) {
      const float x = x0 + static_cast<float>(i) * cw;
      w.document->add_line(current_layer(w), to_points(x, page_y(top)), to_points(x, page_y(bottom)));
    }
    w.cursor = bottom;
  };
  // The cell lines that still fit on the current page under a row top at the cursor.
  const auto lines_that_fit = [&] {
    return static_cast<std::size_t>(std::max(0.0f, (kBottomLimitMm - w.cursor - 3.0f) / lh11 + 1e-4f));
  };
  for (const TableRow& row : rows) {
    // A row that fits on a page is kept whole; a taller one fills the page and goes on at the next.
    if (w.cursor + row.height > kBottomLimitMm &&
        (row.height <= kBottomLimitMm - kTopCursorMm || lines_that_fit() == 0)) {
      new_page(w);
    }
    std::size_t done = 0;
    while (row.lines - done > lines_that_fit() && lines_that_fit() > 0) {
      const std::size_t fit = lines_that_fit();
      draw_part(row, done, done + fit);
      new_page(w);
      done += fit;
    }
    draw_part(row, done, row.lines);
  }
  w.cursor += 3.0f;
}

}  // namespace

std::string heading_number(std::array<std::uint32_t, 6>& counters, unsigned level) {
  level = std::clamp(level, 1u, 6u);
  ++counters[level - 1];
  for (unsigned deeper = level; deeper < 6; ++deeper) counters[deeper] = 0;
  std::string number;
  for (unsigned k = 0; k < level; ++k) {
    if (k > 0) number += ".";
    number += std::to_string(counters[k]);
  }
  return number;
}

std::vector<LayoutLine> wrap_cell(const PdfFonts& fonts, const std::vector<ExportRun>& runs, float width_mm,
                                  bool force_bold) {
  std::vector<LayoutPiece> pieces;
  flatten_runs(runs, false, force_bold, pieces);
  std::vector<LayoutLine> lines = wrap_pieces(fonts, pieces, kBodySize, width_mm);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

// Nesting deeper than this is drawn at this depth, and no indent passes kMostIndent, so that
// the text keeps a readable width: any depth the reader accepts is drawn, without recursion.
constexpr std::size_t kDeepestNesting = 64;
constexpr float kMostIndent = 120.0f;

float nested_indent(float indent, float step, std::size_t depth) {
  return depth < kDeepestNesting && indent + step <= kMostIndent ? indent + step : indent;
}

// What is left to draw, innermost last: a block, a list item, or the bar that ends a quote.
struct Pending {
  enum class Kind { block, item, quote_bar } kind;
  const ExportBlock* block = nullptr;
  const ExportBlock* next = nullptr;
  const ExportListItem* item = nullptr;
  std::string marker;
  float indent = 0;
  std::size_t depth = 0;
  float top = 0;
  std::size_t top_page = 0;
};

void push_blocks(std::vector<Pending>& pending, const std::vector<ExportBlock>& blocks, float indent,
                 std::size_t depth) {
  for (std::size_t k = blocks.size(); k-- > 0;) {
    pending.push_back({Pending::Kind::block, &blocks[k], k + 1 < blocks.size() ? &blocks[k + 1] : nullptr, nullptr,
                       {}, indent, depth});
  }
}

template <typename Marker>
void push_items(std::vector<Pending>& pending, const std::vector<ExportListItem>& items, float indent,
                std::size_t depth, Marker marker) {
  for (std::size_t k = items.size(); k-- > 0;) {
    pending.push_back({Pending::Kind::item, nullptr, nullptr, &items[k], marker(k), indent, depth});
  }
}

void draw_marker(RenderContext& c, float indent, std::string_view marker) {
  PdfWriter& w = c.writer;
  draw_text(w, c.fonts, FontStyle::regular, marker, kBodySize, kLeftEdgeMm + indent, page_y(w.cursor) - size_mm(kBodySize));
}

void draw_leaf(RenderContext& c, const ExportBlock& block, float indent, const ExportBlock* next) {
  std::visit(
      [&](const auto& b) {
        using Kind = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<Kind, export_block::Paragraph>) {
          render_paragraph(c, b, indent);
        } else if constexpr (std::is_same_v<Kind, export_block::Heading>) {
          render_heading(c, b, indent, next);
        } else if constexpr (std::is_same_v<Kind, export_block::CodeBlock>) {
          render_code(c, b, indent);
        } else if constexpr (std::is_same_v<Kind, export_block::Rule>) {
          render_rule(c);
        } else if constexpr (std::is_same_v<Kind, export_block::Image>) {
          render_image(c, b, indent);
        } else if constexpr (std::is_same_v<Kind, export_block::Table>) {
          render_table(c, b, indent);
        }
      },
      static_cast<const ExportBlockKind&>(block));
}

void draw_pending(RenderContext& c, std::vector<Pending>& pending) {
  PdfWriter& w = c.writer;
  // Items nested past the deepest level stand where their parent's marker stands: the same
  // marker on the same spot is drawn once.
  struct Spot {
    std::size_t page;
    float cursor, indent;
    std::string marker;
    bool operator==(const Spot&) const = default;
  };
  std::optional<Spot> last_marker;
  while (!pending.empty()) {
    Pending task = std::move(pending.back());
    pending.pop_back();
    if (task.kind == Pending::Kind::quote_bar) {
      draw_quote_bar(w, task.indent, task.top, task.top_page);
    } else if (task.kind == Pending::Kind::item) {
      ensure_room(w, line_height(kBodySize));
      Spot spot{w.current_page, w.cursor, task.indent, task.marker};
      if (spot != last_marker) draw_marker(c, task.indent, task.marker);
      last_marker = std::move(spot);
      push_blocks(pending, task.item->children, nested_indent(task.indent, kListIndent, task.depth), task.depth + 1);
    } else if (const auto* bullets = std::get_if<export_block::BulletList>(task.block)) {
      push_items(pending, bullets->items, task.indent, task.depth, [](std::size_t) { return std::string("\u2022 "); });
    } else if (const auto* ordered = std::get_if<export_block::OrderedList>(task.block)) {
      const std::uint64_t start = ordered->start;
      push_items(pending, ordered->items, task.indent, task.depth,
                 [start](std::size_t k) { return std::to_string(start + k) + ". "; });
    } else if (const auto* quote = std::get_if<export_block::Blockquote>(task.block)) {
      // Past the deepest nesting, quotes share the bar of the deepest one.
      if (task.depth < kDeepestNesting) {
        pending.push_back({Pending::Kind::quote_bar, nullptr, nullptr, nullptr, {}, task.indent, task.depth,
                           w.cursor, w.current_page});
      }
      push_blocks(pending, quote->children, nested_indent(task.indent, kQuoteIndent, task.depth), task.depth + 1);
    } else {
      draw_leaf(c, *task.block, task.indent, task.next);
    }
  }
}

}  // namespace

void render_list_item(RenderContext& c, const ExportListItem& item, float indent, std::string_view marker) {
  std::vector<Pending> pending;
  pending.push_back({Pending::Kind::item, nullptr, nullptr, &item, std::string(marker), indent, 0});
  draw_pending(c, pending);
}

void render_blocks(RenderContext& c, const std::vector<ExportBlock>& blocks, float indent) {
  std::vector<Pending> pending;
  push_blocks(pending, blocks, indent, 0);
  draw_pending(c, pending);
}

void render_block(RenderContext& c, const ExportBlock& block, float indent, const ExportBlock* next) {
  std::vector<Pending> pending;
  pending.push_back({Pending::Kind::block, &block, next, nullptr, {}, indent, 0});
  draw_pending(c, pending);
}

}  // namespace pennaro::pdf
