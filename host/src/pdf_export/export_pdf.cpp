/*
 * Turns markdown into a finished PDF file. The markdown is first parsed into the export tree, then
 * drawn onto one `PdfWriter`. A cover page and a table of contents come first, but only when some
 * top-level block is a heading. The body follows, and page numbers are stamped last, once the page
 * count is known. The document is then saved to bytes and written to the path. Each public step
 * returns an error text, or nothing on success.
 */
#include "pdf_export/export_pdf.hpp"

#include "parser/export_paths.hpp"

#include "pdf_export/block_render.hpp"
#include "pdf_export/text_layout.hpp"
#include "pdf_export/text_metrics.hpp"
#include "pdf_export/utf8.hpp"
#include "platform/system_error.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <type_traits>

namespace pennaro::pdf {
namespace {

// This is the left edge in mm that centres the text across the page. It is negative when the text
// is wider than the page, which is why callers clamp it.
float centred(const PdfFonts& fonts, FontStyle style, std::string_view text, float size_pt) {
  return (kPageWidthMm - text_width(fonts, style, text, size_pt)) / 2.0f;
}

void write_at(PdfWriter& w, const PdfFonts& fonts, std::string_view text, float size_pt, float x, FontStyle style) {
  // The cursor is the top of the line in mm; the text is drawn at the baseline, lowered from it by
  // the size's baseline offset.
  draw_text(w, fonts, style, text, size_pt, x, page_y(w.cursor) - baseline_offset(size_pt));
}

void draw_cover(PdfWriter& w, const PdfFonts& fonts, const std::string& title, std::string_view author,
                std::string_view date) {
  // The cursor is set directly, so the cover always starts at 120 mm. After the title, the cursor
  // moves down one line of title height plus 8 mm to a rule running from 75 to 135 mm.
  w.cursor = 120.0f;
  write_at(w, fonts, title, 28.0f, std::max(20.0f, centred(fonts, FontStyle::bold, title, 28.0f)), FontStyle::bold);
  w.cursor = 120.0f + line_height(28.0f) + 8.0f;
  w.document->set_outline_thickness(current_layer(w), 0.8f);
  w.document->add_line(current_layer(w), to_points(75.0f, page_y(w.cursor)), to_points(135.0f, page_y(w.cursor)));
  w.cursor += 12.0f;
  if (!author.empty()) {
    write_at(w, fonts, author, 14.0f, std::max(20.0f, centred(fonts, FontStyle::regular, author, 14.0f)),
             FontStyle::regular);
    w.cursor += line_height(14.0f) + 4.0f;
  }
  if (!date.empty()) {
    write_at(w, fonts, date, 11.0f, std::max(20.0f, centred(fonts, FontStyle::regular, date, 11.0f)),
             FontStyle::regular);
    w.cursor += line_height(11.0f) + 6.0f;
  }
  constexpr std::string_view kExported = "Exporté depuis Pennaro";
  // Unlike the title, author and date, this fixed line is not clamped to 20 mm.
  write_at(w, fonts, kExported, 12.0f, centred(fonts, FontStyle::italic, kExported, 12.0f), FontStyle::italic);
}

void draw_table_of_contents(PdfWriter& w, const PdfFonts& fonts, const std::vector<ExportBlock>& blocks) {
  // The contents begin on a new page, and another new page after the entries keeps the body from
  // sharing a page with them.
  new_page(w);
  write_at(w, fonts, "Table des matières", 18.0f, 20.0f, FontStyle::bold);
  w.cursor += line_height(18.0f) + 3.0f;
  std::vector<TocEntry> entries;
  for (const ExportBlock& block : blocks) collect_toc_entries(block, entries);
  // Fresh counters give the same numbering sequence that the body's headings get. For example,
  // headings of levels 1, 2, 2, 1 are numbered 1, 1.1, 1.2, 2.
  std::array<std::uint32_t, 6> counters{};
  for (const TocEntry& entry : entries) {
    // A long entry wraps under itself, each line under the page-break rule.
    LayoutPiece line{heading_number(counters, entry.level) + ".  " + entry.text};
    line.bold = entry.level == 1;
    // Each level below the first is indented another 6 mm; for example, a level 3 entry starts 12
    // mm in.
    layout_pieces(w, fonts, {line}, 11.0f, 6.0f * static_cast<float>(entry.level - 1));
  }
  new_page(w);
}

void number_pages(PdfWriter& w, const PdfFonts& fonts) {
  // Run after everything is drawn, so `total` counts every page, cover and contents included.
  const std::string total = std::to_string(w.pages.size());
  for (std::size_t i = 0; i < w.pages.size(); ++i) {
    const std::size_t current = w.current_page;
    // The current page is switched so that `draw_text` targets page i, then restored, for example
    // to stamp "3 / 12" on the third of twelve pages.
    w.current_page = i;
    draw_text(w, fonts, FontStyle::regular, std::to_string(i + 1) + " / " + total, 9.0f, 172.0f, 10.0f);
    w.current_page = current;
  }
}

}  // namespace

// Images are looked up next to the current file. There is no folder when no file is given or when
// the path has no parent part, for example a bare file name.
std::optional<std::string> image_folder_of(const std::optional<std::string>& current) {
  if (!current) return std::nullopt;
  const std::filesystem::path parent =
      std::filesystem::path(std::u8string(current->begin(), current->end())).parent_path();
  const std::u8string text = parent.u8string();
  if (text.empty()) return std::nullopt;
  return std::string(text.begin(), text.end());
}

void collect_toc_entries(const ExportBlock& block, std::vector<TocEntry>& entries) {
  for_each_block(block, [&entries](const ExportBlock& inner) {
    if (const auto* heading = std::get_if<export_block::Heading>(&inner)) {
      entries.push_back({heading->level, plain_text(heading->runs)});
    }
  });
}

PdfWriter draw_export(const std::vector<ExportBlock>& blocks, const std::string& title,
                      const std::optional<std::string>& image_folder, std::string_view author, std::string_view date,
                      const ExportSettings& settings) {
  PdfWriter writer = create_writer(title);
  const PdfFonts fonts = set_up_fonts(*writer.document, settings.fonts);
  // Only the top-level blocks are checked here, while `collect_toc_entries` also finds headings
  // nested inside other blocks.
  const bool has_heading = std::any_of(blocks.begin(), blocks.end(), [](const ExportBlock& block) {
    return std::holds_alternative<export_block::Heading>(block);
  });
  if (has_heading) {
    draw_cover(writer, fonts, title, author, date);
    draw_table_of_contents(writer, fonts, blocks);
  }
  RenderContext context{writer, fonts, image_folder, settings.limits};
  render_blocks(context, blocks, 0.0f);
  number_pages(writer, fonts);
  return writer;
}

std::optional<std::string> write_pdf_file(const std::string& path, const PdfDocument& document) {
  // Handed to the stream before any write: without a buffer of our own the C library
  // ignores the size asked for and buffers by the file system's block size.
  std::array<char, 8192> buffer;
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
#ifdef _WIN32
  // On Windows the path is opened as a wide string, so that UTF-8 names outside the local code
  // page still open.
  std::FILE* out = _wfopen(file.c_str(), L"wb");
#else
  std::FILE* out = std::fopen(file.c_str(), "wb");
#endif
  // The file is opened before saving, so an unopenable path is reported without first building the
  // document bytes.
  if (out == nullptr) return last_system_error_text();
  std::vector<std::uint8_t> bytes;
  try {
    bytes = document.save();
  } catch (const std::exception& failure) {
    std::fclose(out);
    return failure.what();
  }
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  // errno is cleared and then read before `fclose`, so the error reported is the one from the
  // write or flush. EIO stands in when the write failed without setting errno.
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
  const int write_error = errno;
  // A failed close is reported separately, because buffered data may fail to reach the disk only
  // at this point.
  const bool closed = std::fclose(out) == 0;
  if (!written) return system_error_text(write_error != 0 ? write_error : EIO);
  if (!closed) return last_system_error_text();
  return std::nullopt;
}

std::optional<std::string> export_pdf(const std::string& path, std::string_view markdown,
                                      const std::optional<std::string>& current, std::string_view author,
                                      std::string_view date, const ExportSettings& settings) {
  const std::vector<ExportBlock> blocks = build_export_tree(markdown);
  const PdfWriter writer = draw_export(blocks, export_title(path), image_folder_of(current), author, date, settings);
  return write_pdf_file(path, *writer.document);
}

}  // namespace pennaro::pdf
