#include "pdf_export/embedded_font.hpp"

#include "pdf_export/pdf_syntax.hpp"
#include "pdf_export/utf8.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <string>

namespace pennaro::pdf {

struct EmbeddedFont::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Handles() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

bool has_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

int to_thousandths(long units, int units_per_em) {
  return static_cast<int>(std::lround(static_cast<double>(units) * 1000.0 / units_per_em));
}

std::string utf16_hex(char32_t c) {
  std::string units;
  const auto unit = [&](unsigned v) {
    units.push_back(static_cast<char>(v >> 8));
    units.push_back(static_cast<char>(v & 0xFF));
  };
  if (c >= 0x10000) {
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    unit(c);
  }
  return hex_string(units);
}

std::string glyph_hex(std::uint32_t gid) {
  const char bytes[2] = {static_cast<char>(gid >> 8), static_cast<char>(gid & 0xFF)};
  return hex_string({bytes, 2});
}

// The subset program with the glyph ids kept; the whole face if subsetting fails.
std::vector<std::uint8_t> subset_program(const std::vector<std::uint8_t>& bytes,
                                         const std::map<std::uint32_t, int>& glyphs) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  std::vector<std::uint8_t> result;
  if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
    hb_set_t* glyph_set = hb_subset_input_glyph_set(input);
    hb_set_add(glyph_set, 0);
    for (const auto& [gid, unused] : glyphs) hb_set_add(glyph_set, gid);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
      hb_blob_t* out = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* data = hb_blob_get_data(out, &length);
      if (data != nullptr && length > 0) result.assign(data, data + length);
      hb_blob_destroy(out);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  if (result.empty()) result = bytes;
  return result;
}

}  // namespace

EmbeddedFont::~EmbeddedFont() = default;

std::unique_ptr<EmbeddedFont> EmbeddedFont::load(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<EmbeddedFont> font(new EmbeddedFont());
  font->bytes_ = std::move(bytes);
  font->handles_ = std::make_unique<Handles>();
  Handles& h = *font->handles_;
  if (font->bytes_.empty() || FT_Init_FreeType(&h.library) != 0) return nullptr;
  if (FT_New_Memory_Face(h.library, font->bytes_.data(), static_cast<FT_Long>(font->bytes_.size()), 0,
                         &h.face) != 0) {
    h.face = nullptr;
    return nullptr;
  }
  // Only TrueType outlines go into a FontFile2 stream; glyph ids must fit in two bytes.
  if (!FT_IS_SFNT(h.face) || !has_table(h.face, TTAG_glyf) || h.face->num_glyphs > 0xFFFF ||
      h.face->units_per_EM == 0 || FT_Select_Charmap(h.face, FT_ENCODING_UNICODE) != 0) {
    return nullptr;
  }
  const char* name = FT_Get_Postscript_Name(h.face);
  font->postscript_name_ = name != nullptr ? name : "Font";
  return font;
}

std::string EmbeddedFont::encode(std::string_view utf8) {
  FT_Face face = handles_->face;
  std::string out;
  for (char32_t c : decode_utf8(utf8)) {
    auto known = glyph_of_.find(c);
    std::uint32_t gid;
    if (known != glyph_of_.end()) {
      gid = known->second;
    } else {
      gid = FT_Get_Char_Index(face, c);
      glyph_of_.emplace(c, gid);
      if (!used_.contains(gid)) {
        int width = 0;
        if (FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) == 0) {
          width = to_thousandths(face->glyph->metrics.horiAdvance, face->units_per_EM);
        }
        used_.emplace(gid, Glyph{width, gid == 0 ? 0 : c});
      }
    }
    out.push_back(static_cast<char>(gid >> 8));
    out.push_back(static_cast<char>(gid & 0xFF));
  }
  return out;
}

FontEmbedding EmbeddedFont::embedding(std::string_view tag) const {
  FT_Face face = handles_->face;
  const int upem = face->units_per_EM;
  FontEmbedding e;
  e.base_font = std::string(tag) + "+" + postscript_name_;

  std::map<std::uint32_t, int> widths;
  for (const auto& [gid, glyph] : used_) widths.emplace(gid, glyph.width);
  e.font_file = subset_program(bytes_, widths);

  int cap_height = to_thousandths(face->ascender, upem);
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 != nullptr && os2->version >= 2) {
    cap_height = to_thousandths(os2->sCapHeight, upem);
  }
  float italic_angle = 0;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)); post != nullptr) {
    italic_angle = static_cast<float>(post->italicAngle) / 65536.0f;
  }
  int flags = 32;  // non-symbolic
  if (FT_IS_FIXED_WIDTH(face)) flags |= 1;
  if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) flags |= 64;
  e.descriptor_entries = "/Flags " + std::to_string(flags) + " /FontBBox [" +
                         std::to_string(to_thousandths(face->bbox.xMin, upem)) + " " +
                         std::to_string(to_thousandths(face->bbox.yMin, upem)) + " " +
                         std::to_string(to_thousandths(face->bbox.xMax, upem)) + " " +
                         std::to_string(to_thousandths(face->bbox.yMax, upem)) + "] /ItalicAngle " +
                         format_number(italic_angle) + " /Ascent " +
                         std::to_string(to_thousandths(face->ascender, upem)) + " /Descent " +
                         std::to_string(to_thousandths(face->descender, upem)) + " /CapHeight " +
                         std::to_string(cap_height) + " /StemV 80";

  e.widths = "[";
  for (const auto& [gid, width] : widths) e.widths += std::to_string(gid) + " [" + std::to_string(width) + "] ";
  e.widths += "]";

  std::vector<std::pair<std::uint32_t, char32_t>> mapped;
  for (const auto& [gid, glyph] : used_) {
    if (gid != 0 && glyph.unicode != 0) mapped.emplace_back(gid, glyph.unicode);
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  for (std::size_t start = 0; start < mapped.size(); start += 100) {
    const std::size_t end = std::min(mapped.size(), start + 100);
    cmap += std::to_string(end - start) + " beginbfchar\n";
    for (std::size_t k = start; k < end; ++k) {
      cmap += glyph_hex(mapped[k].first) + " " + utf16_hex(mapped[k].second) + "\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  e.to_unicode = std::move(cmap);
  return e;
}

}  // namespace pennaro::pdf
