#include "pdf_export/pdf_document.hpp"

#include "pdf_export/embedded_font.hpp"
#include "pdf_export/image_streams.hpp"
#include "pdf_export/pdf_syntax.hpp"
#include "pdf_export/winansi.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

namespace pennaro::pdf {
namespace {

std::string_view standard_name(StandardFont font) {
  switch (font) {
    case StandardFont::helvetica: return "Helvetica";
    case StandardFont::helvetica_bold: return "Helvetica-Bold";
    case StandardFont::helvetica_oblique: return "Helvetica-Oblique";
    case StandardFont::helvetica_bold_oblique: return "Helvetica-BoldOblique";
    case StandardFont::courier: return "Courier";
  }
  return "Helvetica";
}

void add_unique(std::vector<std::size_t>& list, std::size_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

std::string ref(int object) { return std::to_string(object) + " 0 R"; }

// The date as PDF writes it, in UTC.
std::string pdf_date_now() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "(D:%Y%m%d%H%M%SZ)", &utc);
  return buffer;
}

// Six capital letters that tell the subsets of one file apart.
std::string subset_tag(std::size_t index) {
  std::string tag = "PNAAAA";
  for (int k = 5; k >= 2 && index > 0; --k, index /= 26) tag[k] = static_cast<char>('A' + index % 26);
  return tag;
}

// Assembles numbered objects, then the cross-reference table and trailer.
class FileAssembler {
 public:
  int reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
  }
  void object(int number, std::string_view body) {
    begin(number);
    append(body);
    append("\nendobj\n");
  }
  // `dict_entries` without the surrounding << >> and without /Length.
  void stream(int number, std::string_view dict_entries, const std::vector<std::uint8_t>& data) {
    begin(number);
    append("<< ");
    append(dict_entries);
    append(" /Length " + std::to_string(data.size()) + " >>\nstream\n");
    out_.insert(out_.end(), data.begin(), data.end());
    append("\nendstream\nendobj\n");
  }
  std::vector<std::uint8_t> finish(int root, int info) {
    const std::size_t xref = out_.size();
    append("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    char line[32];
    for (std::size_t offset : offsets_) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      append(line);
    }
    append("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + ref(root) + " /Info " +
           ref(info) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return std::move(out_);
  }
  void header() { append("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"); }

 private:
  void begin(int number) {
    offsets_.at(static_cast<std::size_t>(number - 1)) = out_.size();
    append(std::to_string(number) + " 0 obj\n");
  }
  void append(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }

  std::vector<std::uint8_t> out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

PdfDocument::PdfDocument(std::string title, float width_mm, float height_mm, std::string first_layer_name)
    : title_(std::move(title)) {
  add_page(width_mm, height_mm, std::move(first_layer_name));
}

PdfDocument::~PdfDocument() = default;

PageHandle PdfDocument::add_page(float width_mm, float height_mm, std::string layer_name) {
  pages_.push_back(Page{width_mm * kPointsPerMm, height_mm * kPointsPerMm, std::move(layer_name), {}, {}, {}});
  return {pages_.size() - 1};
}

PdfDocument::Page& PdfDocument::page(LayerHandle layer) { return pages_.at(layer.page); }

std::optional<FontHandle> PdfDocument::add_external_font(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<EmbeddedFont> font = EmbeddedFont::load(std::move(bytes));
  if (!font) return std::nullopt;
  fonts_.push_back(FontEntry{std::nullopt, std::move(font)});
  return FontHandle{fonts_.size() - 1};
}

FontHandle PdfDocument::add_standard_font(StandardFont font) {
  fonts_.push_back(FontEntry{font, nullptr});
  return FontHandle{fonts_.size() - 1};
}

void PdfDocument::write_text(LayerHandle layer, std::string_view utf8, float size_pt, float x_mm, float y_mm,
                             FontHandle font) {
  FontEntry& entry = fonts_.at(font.index);
  const std::string encoded = entry.embedded ? entry.embedded->encode(utf8) : to_win_ansi(utf8);
  Page& p = page(layer);
  add_unique(p.fonts, font.index);
  p.content += "BT /F" + std::to_string(font.index) + " " + format_number(size_pt) + " Tf " +
               format_number(x_mm * kPointsPerMm) + " " + format_number(y_mm * kPointsPerMm) + " Td " +
               hex_string(encoded) + " Tj ET\n";
}

void PdfDocument::set_outline_thickness(LayerHandle layer, float thickness_pt) {
  page(layer).content += format_number(thickness_pt) + " w\n";
}

void PdfDocument::add_line(LayerHandle layer, PointPt from, PointPt to) {
  page(layer).content += format_number(from.x) + " " + format_number(from.y) + " m " + format_number(to.x) + " " +
                         format_number(to.y) + " l S\n";
}

std::size_t PdfDocument::find_image(std::uint32_t width, std::uint32_t height,
                                    const std::uint64_t (&fingerprint)[2]) const {
  // A picture drawn several times is stored once; two independent 64-bit hashes tell pictures apart.
  std::size_t index = 0;
  while (index < images_.size() &&
         !(images_[index].width == width && images_[index].height == height &&
           images_[index].fingerprint[0] == fingerprint[0] && images_[index].fingerprint[1] == fingerprint[1])) {
    ++index;
  }
  return index;
}

void PdfDocument::add_image(LayerHandle layer, const RgbImage& image, float x_pt, float y_pt, float width_pt,
                            float height_pt, ImageOrientation orientation) {
  std::uint64_t fingerprint[2];
  image_fingerprint(image.pixels, image.alpha, fingerprint);
  const std::size_t index = find_image(image.width, image.height, fingerprint);
  if (index == images_.size()) {
    // Compressed at once, so the raw pixels of many pictures are never held together.
    images_.push_back(ImageEntry{image.width, image.height, {fingerprint[0], fingerprint[1]}, rgb_image_stream(image)});
  }
  draw_image(layer, index, x_pt, y_pt, width_pt, height_pt, orientation);
}

void PdfDocument::add_image(LayerHandle layer, const JpegImage& image, float x_pt, float y_pt, float width_pt,
                            float height_pt, ImageOrientation orientation) {
  std::uint64_t fingerprint[2];
  image_fingerprint(image.bytes, {}, fingerprint);
  const std::size_t index = find_image(image.width, image.height, fingerprint);
  if (index == images_.size()) {
    images_.push_back(ImageEntry{image.width, image.height, {fingerprint[0], fingerprint[1]}, jpeg_image_stream(image)});
  }
  draw_image(layer, index, x_pt, y_pt, width_pt, height_pt, orientation);
}

void PdfDocument::draw_image(LayerHandle layer, std::size_t index, float x_pt, float y_pt, float width_pt,
                             float height_pt, ImageOrientation orientation) {
  Page& p = page(layer);
  add_unique(p.images, index);
  p.content += "q " + image_matrix(x_pt, y_pt, width_pt, height_pt, orientation) + " cm /Im" +
               std::to_string(index) + " Do Q\n";
}

void PdfDocument::add_bookmark(std::string title, PageHandle page) {
  bookmarks_.push_back(Bookmark{std::move(title), page.index});
}

std::vector<std::uint8_t> PdfDocument::save() const {
  FileAssembler file;
  file.header();
  const int catalog = file.reserve();
  const int page_tree = file.reserve();
  const int info = file.reserve();

  // Fonts that some page uses get objects; the others are left out.
  std::vector<int> font_object(fonts_.size(), 0);
  for (const Page& p : pages_) {
    for (std::size_t f : p.fonts) {
      if (font_object[f] == 0) font_object[f] = file.reserve();
    }
  }
  for (std::size_t f = 0; f < fonts_.size(); ++f) {
    if (font_object[f] == 0) continue;
    const FontEntry& entry = fonts_[f];
    if (entry.standard) {
      file.object(font_object[f], "<< /Type /Font /Subtype /Type1 /BaseFont " +
                                      name_object(standard_name(*entry.standard)) +
                                      " /Encoding /WinAnsiEncoding >>");
      continue;
    }
    const FontEmbedding e = entry.embedded->embedding(subset_tag(f));
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int program = file.reserve();
    const int to_unicode = file.reserve();
    const std::string base = name_object(e.base_font);
    file.object(font_object[f], "<< /Type /Font /Subtype /Type0 /BaseFont " + base +
                                    " /Encoding /Identity-H /DescendantFonts [" + ref(descendant) +
                                    "] /ToUnicode " + ref(to_unicode) + " >>");
    file.object(descendant, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base +
                                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                " /FontDescriptor " +
                                ref(descriptor) + " /CIDToGIDMap /Identity /DW 1000 /W " + e.widths + " >>");
    file.object(descriptor, "<< /Type /FontDescriptor /FontName " + base + " " + e.descriptor_entries +
                                " /FontFile2 " + ref(program) + " >>");
    file.stream(program, "/Filter /FlateDecode /Length1 " + std::to_string(e.font_file.size()),
                deflate_bytes(e.font_file));
    file.stream(to_unicode, "/Filter /FlateDecode", deflate_text(e.to_unicode));
  }

  std::vector<int> image_object(images_.size());
  for (std::size_t i = 0; i < images_.size(); ++i) {
    const ImageEntry& image = images_[i];
    const std::string size = "/Width " + std::to_string(image.width) + " /Height " + std::to_string(image.height);
    image_object[i] = file.reserve();
    std::string mask;
    if (!image.stream.deflated_alpha.empty()) {
      const int smask = file.reserve();
      file.stream(smask, "/Type /XObject /Subtype /Image " + size + " " + soft_mask_dictionary(image.width),
                  image.stream.deflated_alpha);
      mask = " /SMask " + ref(smask);
    }
    file.stream(image_object[i], "/Type /XObject /Subtype /Image " + size + " " + image.stream.dictionary + mask,
                image.stream.data);
  }

  std::vector<int> page_object(pages_.size());
  std::vector<int> layer_object(pages_.size());
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    page_object[i] = file.reserve();
    layer_object[i] = file.reserve();
  }
  std::string kids;
  std::string layers;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    const int content = file.reserve();
    std::string resources = "<< /Font <<";
    for (std::size_t f : p.fonts) resources += " /F" + std::to_string(f) + " " + ref(font_object[f]);
    resources += " >> /XObject <<";
    for (std::size_t im : p.images) resources += " /Im" + std::to_string(im) + " " + ref(image_object[im]);
    resources += " >> /Properties << /L0 " + ref(layer_object[i]) + " >> >>";
    file.object(layer_object[i], "<< /Type /OCG /Name " + text_string(p.layer_name) + " >>");
    file.object(page_object[i], "<< /Type /Page /Parent " + ref(page_tree) + " /MediaBox [0 0 " +
                                    format_number(p.width_pt) + " " + format_number(p.height_pt) +
                                    "] /Resources " + resources + " /Contents " + ref(content) + " >>");
    file.stream(content, "/Filter /FlateDecode", deflate_text("/OC /L0 BDC\n" + p.content + "EMC\n"));
    kids += ref(page_object[i]) + " ";
    layers += ref(layer_object[i]) + " ";
  }
  file.object(page_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");

  std::string outlines_entry;
  if (!bookmarks_.empty()) {
    const int outlines = file.reserve();
    std::vector<int> items(bookmarks_.size());
    for (int& item : items) item = file.reserve();
    for (std::size_t i = 0; i < bookmarks_.size(); ++i) {
      std::string body = "<< /Title " + text_string(bookmarks_[i].title) + " /Parent " + ref(outlines);
      if (i > 0) body += " /Prev " + ref(items[i - 1]);
      if (i + 1 < items.size()) body += " /Next " + ref(items[i + 1]);
      body += " /Dest [" + ref(page_object.at(bookmarks_[i].page)) + " /XYZ null null null] >>";
      file.object(items[i], body);
    }
    file.object(outlines, "<< /Type /Outlines /First " + ref(items.front()) + " /Last " + ref(items.back()) +
                              " /Count " + std::to_string(items.size()) + " >>");
    outlines_entry = " /Outlines " + ref(outlines);
  }
  file.object(catalog, "<< /Type /Catalog /Pages " + ref(page_tree) + outlines_entry +
                           " /OCProperties << /OCGs [" + layers + "] /D << /Order [" + layers +
                           "] /ON [" + layers + "] >> >> >>");
  const std::string now = pdf_date_now();
  file.object(info, "<< /Title " + text_string(title_) + " /CreationDate " + now + " /ModDate " + now + " >>");
  return file.finish(catalog, info);
}

}  // namespace pennaro::pdf
