/*
 * Builds a whole PDF in memory: each page gathers its content-stream operators as text, while
 * fonts and images sit in shared lists that handles and pages refer to by index. Fonts take three
 * forms: standard Type 1 fonts drawn with one-byte WinAnsi codes, embedded faces drawn as Type 0
 * fonts with two-byte glyph ids, and colour faces whose glyphs are split into Type 3 parts of up
 * to 255 pictures, created as glyphs are first drawn. Pictures are stored once per size and
 * fingerprint and compressed as they are added. save() turns all of this into numbered objects,
 * wrapping each page in its own optional-content layer, and FileAssembler records every object's
 * byte offset so the cross-reference table can be written last.
 */
#include "pdf_export/pdf_document.hpp"

#include "pdf_export/embedded_font.hpp"
#include "pdf_export/image_streams.hpp"
#include "pdf_export/pdf_syntax.hpp"
#include "pdf_export/utf8.hpp"
#include "pdf_export/winansi.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

namespace pennaro::pdf {
namespace {

// The base font name for the /BaseFont entry; a value outside the listed enumerators falls back to
// Helvetica.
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

// A linear search keeps first-use order, so a page's resources list its fonts and images in the
// order they were first drawn.
void add_unique(std::vector<std::size_t>& list, std::size_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// An indirect reference with generation 0, e.g. 7 gives "7 0 R".
std::string ref(int object) { return std::to_string(object) + " 0 R"; }

// Helvetica's advances of the printable ASCII characters, for a standard font without a metric face.
constexpr short kHelveticaAscii[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};

// Courier is fixed-pitch, so every character is 600; printable ASCII indexes the table from the
// space, e.g. 'A' (0x41) is entry 33, giving 667, and any other character gets 556.
float builtin_advance(StandardFont font, char32_t c) {
  if (font == StandardFont::courier) return 600;
  if (c >= 0x20 && c < 0x7F) return kHelveticaAscii[c - 0x20];
  return 556;
}

// Where each glyph's cluster ends: the next larger cluster start, or the end of the text.
std::vector<std::uint32_t> cluster_ends(const std::vector<ShapedGlyph>& glyphs, std::size_t text_size) {
  // Sorted, de-duplicated cluster starts make the lookup independent of glyph order, so
  // right-to-left runs work too. Example: clusters 5, 3, 0, 0 with 8 bytes of text give starts {0,
  // 3, 5} and ends 8, 5, 3, 3.
  std::vector<std::uint32_t> starts;
  starts.reserve(glyphs.size());
  for (const ShapedGlyph& g : glyphs) starts.push_back(g.cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<std::uint32_t> ends;
  ends.reserve(glyphs.size());
  for (const ShapedGlyph& g : glyphs) {
    // upper_bound finds the first start strictly greater, so glyphs sharing a cluster all get that
    // cluster's full end.
    auto next = std::upper_bound(starts.begin(), starts.end(), g.cluster);
    ends.push_back(next == starts.end() ? static_cast<std::uint32_t>(text_size) : *next);
  }
  return ends;
}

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
  // The surrounding parentheses make the result a PDF literal string in the D:YYYYMMDDHHmmSSZ
  // form, ready to be used as a value.
  std::strftime(buffer, sizeof buffer, "(D:%Y%m%d%H%M%SZ)", &utc);
  return buffer;
}

// Six capital letters that tell the subsets of one file apart.
std::string subset_tag(std::size_t index) {
  std::string tag = "PNAAAA";
  // Base-26 digits fill positions 5 down to 2 from the right: 0 gives PNAAAA, 1 gives PNAAAB, 27
  // gives PNAABB. Only four letters vary, allowing 456976 distinct tags.
  for (int k = 5; k >= 2 && index > 0; --k, index /= 26) tag[k] = static_cast<char>('A' + index % 26);
  return tag;
}

// Assembles numbered objects, then the cross-reference table and trailer.
class FileAssembler {
 public:
  // The number is the table's size after the push, so the first object is 1; entry 0 of the
  // cross-reference table is the free-list head. The offset stays 0 until begin() writes the
  // object.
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
    // /Length is the byte count of `data` as given, so the caller passes bytes already encoded to
    // match its /Filter.
    begin(number);
    append("<< ");
    append(dict_entries);
    append(" /Length " + std::to_string(data.size()) + " >>\nstream\n");
    out_.insert(out_.end(), data.begin(), data.end());
    append("\nendstream\nendobj\n");
  }
  // Every reserved number needs its object written before this, since an unwritten one keeps
  // offset 0 in the table. The assembler's buffer is moved out, so it is spent afterwards.
  std::vector<std::uint8_t> finish(int root, int info) {
    const std::size_t xref = out_.size();
    append("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    char line[32];
    for (std::size_t offset : offsets_) {
      // Each entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, "n" and a
      // space-newline ending.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      append(line);
    }
    append("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + ref(root) + " /Info " +
           ref(info) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return std::move(out_);
  }
  // Must come before any object, because offsets are measured from the start of the buffer; the
  // second line's high-bit bytes mark the file as binary.
  void header() { append("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"); }

 private:
  void begin(int number) {
    // at() throws std::out_of_range for a number that was never reserved.
    offsets_.at(static_cast<std::size_t>(number - 1)) = out_.size();
    append(std::to_string(number) + " 0 obj\n");
  }
  void append(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }

  std::vector<std::uint8_t> out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

// A document always has at least one page, which is what makes first_page() always valid.
PdfDocument::PdfDocument(std::string title, float width_mm, float height_mm, std::string first_layer_name)
    : title_(std::move(title)) {
  add_page(width_mm, height_mm, std::move(first_layer_name));
}

PdfDocument::~PdfDocument() = default;

PageHandle PdfDocument::add_page(float width_mm, float height_mm, std::string layer_name) {
  // Sizes are kept in points; content, fonts and images start empty.
  pages_.push_back(Page{width_mm * kPointsPerMm, height_mm * kPointsPerMm, std::move(layer_name), {}, {}, {}});
  // The page index doubles as its layer's index, since layer_of() copies it unchanged.
  return {pages_.size() - 1};
}

// at() throws for a handle past the last page.
PdfDocument::Page& PdfDocument::page(LayerHandle layer) { return pages_.at(layer.page); }

// A face that fails to load leaves fonts_ unchanged and returns nothing.
std::optional<FontHandle> PdfDocument::add_external_font(std::vector<std::uint8_t> bytes, unsigned index) {
  std::unique_ptr<EmbeddedFont> font = EmbeddedFont::load(std::move(bytes), index);
  if (!font) return std::nullopt;
  FontEntry entry;
  entry.embedded = std::move(font);
  fonts_.push_back(std::move(entry));
  return FontHandle{fonts_.size() - 1};
}

FontHandle PdfDocument::add_standard_font(StandardFont font, std::vector<std::uint8_t> metrics) {
  FontEntry entry;
  entry.standard = font;
  // The metric face only measures and shapes; the file always names the standard font itself.
  if (!metrics.empty()) {
    entry.embedded = EmbeddedFont::load(std::move(metrics));
    // A colour face is dropped, so the font measures by the built-in table instead.
    if (entry.embedded && entry.embedded->kind() == FaceKind::colour) entry.embedded.reset();
  }
  fonts_.push_back(std::move(entry));
  return FontHandle{fonts_.size() - 1};
}

bool PdfDocument::has_char(FontHandle font, char32_t c) const {
  const FontEntry& entry = fonts_.at(font.index);
  // For a standard font the test is only whether WinAnsi has a nonzero code for the character.
  if (entry.standard) return win_ansi_code(c) != 0;
  return entry.embedded->has_char(c);
}

float PdfDocument::char_advance(FontHandle font, char32_t c) {
  FontEntry& entry = fonts_.at(font.index);
  // A standard font with a metric face is measured by that face; without one, by the built-in
  // table.
  if (entry.standard && !entry.embedded) return builtin_advance(*entry.standard, c);
  return entry.embedded->char_advance(c);
}

bool PdfDocument::monospaced(FontHandle font) {
  FontEntry& entry = fonts_.at(font.index);
  // Any standard font other than Courier counts as proportional, whatever its metric face says.
  if (entry.standard) return *entry.standard == StandardFont::courier;
  return entry.embedded->monospaced();
}

bool PdfDocument::is_colour(FontHandle font) const {
  const FontEntry& entry = fonts_.at(font.index);
  // Standard fonts never count as colour, their colour metric faces having been discarded when
  // added.
  return !entry.standard && entry.embedded && entry.embedded->kind() == FaceKind::colour;
}

void PdfDocument::shape(FontHandle font, std::string_view utf8, bool rtl, std::vector<ShapedGlyph>& out) {
  FontEntry& entry = fonts_.at(font.index);
  if (!entry.standard) {
    entry.embedded->shape(utf8, rtl, true, out);
    return;
  }
  // A standard font draws one code per character: the metric face gives the advances and
  // kerning, without ligatures; a glyph's id is the character's code.
  const std::size_t first = out.size();
  std::size_t characters = 0;
  if (entry.embedded) {
    entry.embedded->shape(utf8, false, false, out);
    characters = count_scalars(utf8);
  }
  // The metric shaping is used only when it gave exactly one glyph per scalar; otherwise its
  // output is discarded and each character is placed with its unkerned advance.
  if (entry.embedded && out.size() - first == characters) {
    // The viewer sets the standard font on its whole-number widths; only the kerning is kept.
    for (std::size_t k = first; k < out.size(); ++k) {
      std::size_t at = out[k].cluster;
      const char32_t c = next_scalar(utf8, at);
      const float own = entry.embedded->char_advance(c);
      // The glyph id holds the WinAnsi code, 0 for a character outside the encoding, which
      // write_glyphs draws as '?'.
      out[k].gid = win_ansi_code(c);
      // Example: own width 556.4 and kerned advance 536.4 give 556 + (536.4 - 556.4) = 536.
      out[k].advance = std::round(own) + (out[k].advance - own);
    }
    return;
  }
  // Discards whatever the metric face produced before rebuilding one glyph per character.
  out.resize(first);
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const char32_t c = next_scalar(utf8, i);
    out.push_back({win_ansi_code(c), char_advance(font, c), static_cast<std::uint32_t>(start)});
  }
}

std::pair<std::size_t, std::uint8_t> PdfDocument::colour_code(std::size_t font, std::uint32_t gid,
                                                              std::string_view text) {
  // Each distinct glyph of a colour face maps once to a part font and a code from 1 to 255; a
  // repeated glyph reuses its pair.
  if (auto known = fonts_[font].colour_codes.find(gid); known != fonts_[font].colour_codes.end()) {
    return known->second;
  }
  std::vector<std::size_t>& parts = fonts_[font].colour_parts;
  // A new part is appended when none exists or the last one holds 255 glyphs, e.g. the 256th new
  // glyph opens a second part and gets code 1.
  if (parts.empty() || fonts_[parts.back()].part_glyphs.size() >= 255) {
    FontEntry part;
    part.is_part = true;
    part.part_of = font;
    fonts_.push_back(std::move(part));
    // fonts_ is re-indexed after push_back because growth can move every entry, leaving `parts` no
    // longer pointing into it.
    fonts_[font].colour_parts.push_back(fonts_.size() - 1);
  }
  FontEntry& part = fonts_[fonts_[font].colour_parts.back()];
  part.part_glyphs.push_back(gid);
  // The glyph's text is kept for the part's ToUnicode map.
  part.part_texts.emplace_back(text);
  const std::pair<std::size_t, std::uint8_t> code{fonts_[font].colour_parts.back(),
                                                  static_cast<std::uint8_t>(part.part_glyphs.size())};
  fonts_[font].colour_codes.emplace(gid, code);
  return code;
}

void PdfDocument::write_glyphs(LayerHandle layer, FontHandle font, float size_pt, float x_mm, float y_mm,
                               std::string_view utf8, const std::vector<ShapedGlyph>& glyphs) {
  if (glyphs.empty()) return;
  FontEntry& entry = fonts_.at(font.index);
  Page& p = page(layer);
  const std::vector<std::uint32_t> ends = cluster_ends(glyphs, utf8.size());
  // The source text of glyph k's cluster; every glyph of a cluster gets the whole cluster's text.
  const auto cluster_text = [&](std::size_t k) {
    return utf8.substr(glyphs[k].cluster, ends[k] - glyphs[k].cluster);
  };
  const float y_pt = y_mm * kPointsPerMm;
  if (entry.embedded && entry.embedded->kind() == FaceKind::colour) {
    // One text object per picture glyph: its Type 3 part may change from glyph to glyph.
    float x_pt = x_mm * kPointsPerMm;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
      const auto [part, code] = colour_code(font.index, glyphs[k].gid, cluster_text(k));
      add_unique(p.fonts, part);
      const char byte = static_cast<char>(code);
      // Each glyph is a separate BT…ET block, with its own font selection and Td position, drawing
      // one single-byte code.
      p.content += "BT /F" + std::to_string(part) + " " + format_number(size_pt) + " Tf " + format_number(x_pt) +
                   " " + format_number(y_pt) + " Td " + hex_string({&byte, 1}) + " Tj ET\n";
      // Advances are thousandths of an em, e.g. 500 at 12 pt moves the pen 6 pt.
      x_pt += glyphs[k].advance * size_pt / 1000.0f;
    }
    return;
  }
  add_unique(p.fonts, font.index);
  std::string operand = "[";
  std::string codes;
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    const ShapedGlyph& g = glyphs[k];
    float natural;
    if (entry.standard) {
      // One byte per glyph in the font's encoding; code 0 has no WinAnsi character and becomes
      // '?'.
      codes.push_back(static_cast<char>(g.gid != 0 ? g.gid : '?'));
      std::size_t at = g.cluster;
      // Rounded to match the whole-number widths the viewer uses for a standard font.
      natural = std::round(char_advance(font, next_scalar(utf8, at)));
    } else {
      entry.embedded->use_glyph(g.gid, cluster_text(k));
      // Two bytes, high byte first, as the Identity-H encoding reads glyph ids.
      codes.push_back(static_cast<char>(g.gid >> 8));
      codes.push_back(static_cast<char>(g.gid & 0xFF));
      natural = entry.embedded->recorded_width(g.gid);
    }
    // The file's width for the glyph moves the pen; the difference to the shaped advance follows it.
    const float adjust = natural - g.advance;
    // Differences under 0.005 are ignored, and none is written after the last glyph, since nothing
    // follows it.
    if (std::abs(adjust) >= 0.005f && k + 1 < glyphs.size()) {
      operand += hex_string(codes) + " " + format_number(adjust) + " ";
      codes.clear();
    }
  }
  if (!codes.empty()) operand += hex_string(codes);
  operand += "]";
  // BT resets the text matrix, so Td places the run from the page origin.
  p.content += "BT /F" + std::to_string(font.index) + " " + format_number(size_pt) + " Tf " +
               format_number(x_mm * kPointsPerMm) + " " + format_number(y_pt) + " Td " + operand + " TJ ET\n";
}

void PdfDocument::write_text(LayerHandle layer, std::string_view utf8, float size_pt, float x_mm, float y_mm,
                             FontHandle font) {
  std::vector<ShapedGlyph> glyphs;
  // Always shaped left to right.
  shape(font, utf8, false, glyphs);
  write_glyphs(layer, font, size_pt, x_mm, y_mm, utf8, glyphs);
}

void PdfDocument::set_outline_thickness(LayerHandle layer, float thickness_pt) {
  page(layer).content += format_number(thickness_pt) + " w\n";
}

void PdfDocument::add_line(LayerHandle layer, PointPt from, PointPt to) {
  // Unlike text, line coordinates are taken in points, not millimetres.
  page(layer).content += format_number(from.x) + " " + format_number(from.y) + " m " + format_number(to.x) + " " +
                         format_number(to.y) + " l S\n";
}

std::size_t PdfDocument::find_image(std::uint32_t width, std::uint32_t height,
                                    const std::uint64_t (&fingerprint)[2]) const {
  // A picture drawn several times is stored once; two independent 64-bit hashes tell pictures apart.
  std::size_t index = 0;
  // A linear search; images_.size() means no stored picture matches.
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
  // Only a new picture is compressed and stored; a match is just drawn again under its existing
  // index.
  if (index == images_.size()) {
    // Compressed at once, so the raw pixels of many pictures are never held together.
    images_.push_back(ImageEntry{image.width, image.height, {fingerprint[0], fingerprint[1]}, rgb_image_stream(image)});
  }
  draw_image(layer, index, x_pt, y_pt, width_pt, height_pt, orientation);
}

void PdfDocument::add_image(LayerHandle layer, const JpegImage& image, float x_pt, float y_pt, float width_pt,
                            float height_pt, ImageOrientation orientation) {
  std::uint64_t fingerprint[2];
  // The fingerprint covers the JPEG file's bytes, so the same picture encoded differently is
  // stored twice.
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
  // q and Q save and restore the graphics state, so the cm matrix affects only this picture; /Im
  // plus the index matches the name save() puts in the page's resources.
  p.content += "q " + image_matrix(x_pt, y_pt, width_pt, height_pt, orientation) + " cm /Im" +
               std::to_string(index) + " Do Q\n";
}

void PdfDocument::add_bookmark(std::string title, PageHandle page) {
  // The page index is checked only in save(), where at() throws for one past the last page.
  bookmarks_.push_back(Bookmark{std::move(title), page.index});
}

std::vector<std::uint8_t> PdfDocument::save() const {
  FileAssembler file;
  file.header();
  // Catalog, page tree and info are reserved first as objects 1, 2 and 3, but are written last,
  // once the objects they point to have numbers; recorded offsets let write order differ from
  // numbering.
  const int catalog = file.reserve();
  const int page_tree = file.reserve();
  const int info = file.reserve();

  // Fonts that some page uses get objects; the others are left out.
  std::vector<int> font_object(fonts_.size(), 0);
  // Only fonts some page draws with get objects. A colour face itself is never listed by a page,
  // only its Type 3 parts.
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
    if (entry.is_part) {
      // Colour glyphs as Type 3 procedures that paint their picture (with its alpha) in glyph space.
      const EmbeddedFont& face = *fonts_[entry.part_of].embedded;
      std::string procs;
      std::string names;
      std::string widths;
      std::string pictures;
      // The box starts at the origin, so it always contains (0, 0) even for a part without
      // pictures.
      float box[4] = {0, 0, 0, 0};
      std::vector<std::pair<std::uint32_t, std::string_view>> mapped;
      for (std::size_t k = 0; k < entry.part_glyphs.size(); ++k) {
        const std::string code = std::to_string(k + 1);
        const float width = face.recorded_width(entry.part_glyphs[k]);
        std::string proc = format_number(width) + " 0 d0\n";
        // A glyph without a picture gets only its d0 width and draws nothing.
        if (std::optional<ColourGlyph> g = face.colour_glyph(entry.part_glyphs[k])) {
          const int picture = file.reserve();
          const int mask = file.reserve();
          file.stream(mask,
                      "/Type /XObject /Subtype /Image /Width " + std::to_string(g->width) + " /Height " +
                          std::to_string(g->height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                      deflate_bytes(g->alpha));
          file.stream(picture,
                      "/Type /XObject /Subtype /Image /Width " + std::to_string(g->width) + " /Height " +
                          std::to_string(g->height) +
                          " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /SMask " + ref(mask),
                      deflate_bytes(g->rgb));
          // Scales the unit-square image onto the picture's rectangle in glyph space, which
          // /FontMatrix maps at 1/1000 of the text size.
          proc += "q " + format_number(g->w) + " 0 0 " + format_number(g->h) + " " + format_number(g->x0) + " " +
                  format_number(g->y0) + " cm /I" + code + " Do Q\n";
          pictures += " /I" + code + " " + ref(picture);
          box[0] = std::min(box[0], g->x0);
          box[1] = std::min(box[1], g->y0);
          box[2] = std::max(box[2], g->x0 + g->w);
          box[3] = std::max(box[3], g->y0 + g->h);
        }
        const int proc_object = file.reserve();
        file.stream(proc_object, "/Filter /FlateDecode", deflate_text(proc));
        procs += " /g" + code + " " + ref(proc_object);
        names += " /g" + code;
        widths += " " + format_number(width);
        // Codes run from 1, matching /Differences [1 …] and /FirstChar 1.
        mapped.emplace_back(static_cast<std::uint32_t>(k + 1), entry.part_texts[k]);
      }
      const int to_unicode = file.reserve();
      file.stream(to_unicode, "/Filter /FlateDecode", deflate_text(to_unicode_cmap(mapped, 1)));
      file.object(font_object[f],
                  "<< /Type /Font /Subtype /Type3 /FontBBox [" + format_number(box[0]) + " " + format_number(box[1]) +
                      " " + format_number(box[2]) + " " + format_number(box[3]) +
                      "] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs <<" + procs +
                      " >> /Encoding << /Type /Encoding /Differences [1" + names + "] >> /FirstChar 1 /LastChar " +
                      std::to_string(entry.part_glyphs.size()) + " /Widths [" + widths +
                      " ] /Resources << /XObject <<" + pictures + " >> >> /ToUnicode " + ref(to_unicode) + " >>");
      continue;
    }
    // The tag comes from the font's index, so each embedded font in the file gets a different
    // subset name.
    const FontEmbedding e = entry.embedded->embedding(subset_tag(f));
    // CFF outlines become a CIDFontType0 with a /FontFile3; TrueType outlines a CIDFontType2 with
    // /CIDToGIDMap /Identity, so each two-byte code written by write_glyphs is used directly as
    // the glyph id.
    const bool cff = entry.embedded->kind() == FaceKind::cff;
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int program = file.reserve();
    const int to_unicode = file.reserve();
    const std::string base = name_object(e.base_font);
    file.object(font_object[f], "<< /Type /Font /Subtype /Type0 /BaseFont " + base +
                                    " /Encoding /Identity-H /DescendantFonts [" + ref(descendant) +
                                    "] /ToUnicode " + ref(to_unicode) + " >>");
    file.object(descendant, "<< /Type /Font /Subtype " + std::string(cff ? "/CIDFontType0" : "/CIDFontType2") +
                                " /BaseFont " + base +
                                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                " /FontDescriptor " +
                                ref(descriptor) + (cff ? "" : " /CIDToGIDMap /Identity") + " /DW 1000 /W " + e.widths +
                                " >>");
    file.object(descriptor, "<< /Type /FontDescriptor /FontName " + base + " " + e.descriptor_entries +
                                (cff ? " /FontFile3 " : " /FontFile2 ") + ref(program) + " >>");
    if (cff) {
      file.stream(program, "/Subtype /OpenType /Filter /FlateDecode", deflate_bytes(e.font_file));
    } else {
      // /Length1 gives the font program's size before compression.
      file.stream(program, "/Filter /FlateDecode /Length1 " + std::to_string(e.font_file.size()),
                  deflate_bytes(e.font_file));
    }
    file.stream(to_unicode, "/Filter /FlateDecode", deflate_text(e.to_unicode));
  }

  std::vector<int> image_object(images_.size());
  for (std::size_t i = 0; i < images_.size(); ++i) {
    const ImageEntry& image = images_[i];
    const std::string size = "/Width " + std::to_string(image.width) + " /Height " + std::to_string(image.height);
    image_object[i] = file.reserve();
    std::string mask;
    // A soft mask object is written only when the stream carries compressed alpha.
    if (!image.stream.deflated_alpha.empty()) {
      const int smask = file.reserve();
      file.stream(smask, "/Type /XObject /Subtype /Image " + size + " " + soft_mask_dictionary(image.width),
                  image.stream.deflated_alpha);
      mask = " /SMask " + ref(smask);
    }
    file.stream(image_object[i], "/Type /XObject /Subtype /Image " + size + " " + image.stream.dictionary + mask,
                image.stream.data);
  }

  // Page and layer numbers are reserved up front so bookmarks can point at page objects.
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
    // Every page names its own layer /L0 in its own resources, so one name serves all pages.
    resources += " >> /Properties << /L0 " + ref(layer_object[i]) + " >> >>";
    file.object(layer_object[i], "<< /Type /OCG /Name " + text_string(p.layer_name) + " >>");
    file.object(page_object[i], "<< /Type /Page /Parent " + ref(page_tree) + " /MediaBox [0 0 " +
                                    format_number(p.width_pt) + " " + format_number(p.height_pt) +
                                    "] /Resources " + resources + " /Contents " + ref(content) + " >>");
    // The page's operators sit inside one BDC…EMC marked-content pair tied to its layer.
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
      // page_object.at() throws std::out_of_range for a bookmark page past the last page.
      body += " /Dest [" + ref(page_object.at(bookmarks_[i].page)) + " /XYZ null null null] >>";
      file.object(items[i], body);
    }
    file.object(outlines, "<< /Type /Outlines /First " + ref(items.front()) + " /Last " + ref(items.back()) +
                              " /Count " + std::to_string(items.size()) + " >>");
    outlines_entry = " /Outlines " + ref(outlines);
  }
  // Every layer is listed in page order and switched on by default.
  file.object(catalog, "<< /Type /Catalog /Pages " + ref(page_tree) + outlines_entry +
                           " /OCProperties << /OCGs [" + layers + "] /D << /Order [" + layers +
                           "] /ON [" + layers + "] >> >> >>");
  // Creation and modification dates share one reading of the clock.
  const std::string now = pdf_date_now();
  file.object(info, "<< /Title " + text_string(title_) + " /CreationDate " + now + " /ModDate " + now + " >>");
  return file.finish(catalog, info);
}

}  // namespace pennaro::pdf
