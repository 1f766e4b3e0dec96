// The PDF export: Markdown to an A4 file with a cover page and a table of
// contents when the document has a top-level heading, and page numbers.
#pragma once

#include "pdf_export/export_tree.hpp"
#include "pdf_export/image_fetch.hpp"
#include "pdf_export/pdf_fonts.hpp"
#include "pdf_export/pdf_writer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro::pdf {

// Where the export finds its fonts and how long it waits for remote images.
struct ExportSettings {
  FontFileSource fonts = system_font_source();
  FetchLimits limits;
};

struct TocEntry {
  std::uint8_t level;
  std::string text;
};

// The parent folder of the current document, when it has a non-empty one.
std::optional<std::string> image_folder_of(const std::optional<std::string>& current);

void collect_toc_entries(const ExportBlock& block, std::vector<TocEntry>& entries);

// Every page drawn in memory, nothing written yet.
PdfWriter draw_export(const std::vector<ExportBlock>& blocks, const std::string& title,
                      const std::optional<std::string>& image_folder, std::string_view author, std::string_view date,
                      const ExportSettings& settings);

// Creates or truncates the file and writes the bytes through an 8 KiB buffer; the failure's text otherwise.
std::optional<std::string> write_pdf_file(const std::string& path, const PdfDocument& document);

// Nothing on success, else the error text.
std::optional<std::string> export_pdf(const std::string& path, std::string_view markdown,
                                      const std::optional<std::string>& current, std::string_view author,
                                      std::string_view date, const ExportSettings& settings = {});

}  // namespace pennaro::pdf
