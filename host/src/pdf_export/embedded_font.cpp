/*
 * Loads one font face from bytes into FreeType and HarfBuzz, shapes text with it, and turns the
 * glyphs used into what a PDF needs: a subset program, a descriptor, a /W array and a ToUnicode
 * CMap. `load` checks and classifies the face and fills the shared `Handles`. Callers then `shape`
 * text and report each drawn glyph through `use_glyph`. `embedding` reads that record of used
 * glyphs. Advances everywhere are converted from font units to thousandths of an em by
 * ×1000/units-per-em. Colour bitmap faces carry no program; `colour_glyph` turns a glyph into
 * straight RGB plus alpha pixels placed in glyph space.
 */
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
  hb_font_t* font = nullptr;
  hb_buffer_t* buffer = nullptr;
  // Released in reverse order of creation, because a FreeType face must be freed before the
  // library that made it. A null handle is skipped, so a half-built `Handles` left by a failed
  // `load` is released correctly.
  ~Handles() {
    if (buffer != nullptr) hb_buffer_destroy(buffer);
    if (font != nullptr) hb_font_destroy(font);
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

namespace {

// Asking with a null buffer only reports the table's length. A missing table gives an error or a
// zero length, so both count as absent.
bool has_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// Rounded to the nearest unit: for example, 1638 units at 2048 per em gives 799.8, which rounds to
// 800.
int to_thousandths(long units, int units_per_em) {
  return static_cast<int>(std::lround(static_cast<double>(units) * 1000.0 / units_per_em));
}

// The text as UTF-16BE hex, at most 256 units (the limit of one CMap entry).
std::string utf16_hex(std::string_view utf8) {
  std::string units;
  const auto unit = [&](unsigned v) {
    units.push_back(static_cast<char>(v >> 8));
    units.push_back(static_cast<char>(v & 0xFF));
  };
  // The check runs before each scalar and a surrogate pair adds four bytes, so the output is at
  // most 510 bytes (255 units). For example, at 506 bytes a non-BMP character still fits.
  for (std::size_t i = 0; i < utf8.size() && units.size() < 508;) {
    const char32_t c = next_scalar(utf8, i);
    // Characters beyond the BMP become a UTF-16 surrogate pair; all others take one 16-bit unit.
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return hex_string(units);
}

// With two bytes both the high and the low byte are written. Otherwise only the low byte is
// written and any higher bits are dropped.
std::string code_hex(std::uint32_t code, int bytes) {
  const char two[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  return bytes == 2 ? hex_string({two, 2}) : hex_string({two + 1, 1});
}

// The subset program with the glyph ids kept; the whole face if subsetting fails.
std::vector<std::uint8_t> subset_program(const std::vector<std::uint8_t>& bytes, unsigned index,
                                         const std::map<std::uint32_t, float>& glyphs) {
  // The blob wraps `bytes` without copying, so `bytes` must outlive `face`, which is destroyed
  // before returning. Destroying the blob right away only drops this reference, because the face
  // holds its own.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  std::vector<std::uint8_t> result;
  if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
    hb_set_t* glyph_set = hb_subset_input_glyph_set(input);
    // Glyph 0 is always kept, because it is the glyph drawn for any missing character.
    hb_set_add(glyph_set, 0);
    for (const auto& [gid, unused] : glyphs) hb_set_add(glyph_set, gid);
    // Kept glyph ids stay at their original numbers, so the ids already written into content
    // streams and into the /W array still name the same glyphs.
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
  // A single face can go whole; a collection cannot.
  if (result.empty() && index == 0) result = bytes;
  return result;
}

}  // namespace

// Entries are written in blocks of at most 100 pairs, the limit a bfchar block allows. For
// example, 250 entries give blocks of 100, 100 and 50. An empty list gives no block at all, only
// the codespace range.
std::string to_unicode_cmap(const std::vector<std::pair<std::uint32_t, std::string_view>>& mapped, int code_bytes) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
  cmap += code_bytes == 2 ? "<0000> <FFFF>\n" : "<00> <FF>\n";
  cmap += "endcodespacerange\n";
  for (std::size_t start = 0; start < mapped.size(); start += 100) {
    const std::size_t end = std::min(mapped.size(), start + 100);
    cmap += std::to_string(end - start) + " beginbfchar\n";
    for (std::size_t k = start; k < end; ++k) {
      cmap += code_hex(mapped[k].first, code_bytes) + " " + utf16_hex(mapped[k].second) + "\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

EmbeddedFont::~EmbeddedFont() = default;

std::unique_ptr<EmbeddedFont> EmbeddedFont::load(std::vector<std::uint8_t> bytes, unsigned index) {
  // The bytes are moved into the font before FreeType reads them, because a memory face reads the
  // caller's buffer for as long as it lives. Every early `nullptr` return destroys `font` and,
  // with it, any handles already made.
  std::unique_ptr<EmbeddedFont> font(new EmbeddedFont());
  font->bytes_ = std::move(bytes);
  font->index_ = index;
  font->handles_ = std::make_unique<Handles>();
  Handles& h = *font->handles_;
  if (font->bytes_.empty() || FT_Init_FreeType(&h.library) != 0) return nullptr;
  if (FT_New_Memory_Face(h.library, font->bytes_.data(), static_cast<FT_Long>(font->bytes_.size()),
                         static_cast<FT_Long>(index), &h.face) != 0) {
    h.face = nullptr;
    return nullptr;
  }
  // Glyph ids must fit in two bytes; outlines go into the file, colour bitmaps become pictures.
  if (!FT_IS_SFNT(h.face) || h.face->num_glyphs > 0xFFFF || FT_Select_Charmap(h.face, FT_ENCODING_UNICODE) != 0) {
    return nullptr;
  }
  // FreeType states no em size for a face of bitmaps alone; its header has one.
  font->units_per_em_ = h.face->units_per_EM;
  if (auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(h.face, FT_SFNT_HEAD));
      font->units_per_em_ == 0 && head != nullptr) {
    font->units_per_em_ = head->Units_Per_EM;
  }
  if (font->units_per_em_ == 0) return nullptr;
  // Checked in this order, so a face that has both `glyf` and `CFF` tables is treated as TrueType.
  // A colour face also needs at least one fixed-size strike.
  if (has_table(h.face, TTAG_glyf)) {
    font->kind_ = FaceKind::truetype;
  } else if (has_table(h.face, TTAG_CFF)) {
    font->kind_ = FaceKind::cff;
  } else if (FT_HAS_COLOR(h.face) && h.face->num_fixed_sizes > 0 &&
             (has_table(h.face, TTAG_CBDT) || has_table(h.face, TTAG_sbix))) {
    font->kind_ = FaceKind::colour;
    // The last listed strike is selected, and `colour_glyph` renders at that size.
    FT_Select_Size(h.face, h.face->num_fixed_sizes - 1);
  } else {
    return nullptr;
  }
  const char* name = FT_Get_Postscript_Name(h.face);
  font->postscript_name_ = name != nullptr ? name : "Font";

  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font->bytes_.data()),
                                   static_cast<unsigned>(font->bytes_.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  h.font = hb_font_create(face);
  hb_face_destroy(face);
  // With the scale set to units per em, HarfBuzz reports advances in font units. For example, an
  // advance of 1229 at 2048 per em gives 600.1 thousandths.
  hb_font_set_scale(h.font, font->units_per_em_, font->units_per_em_);
  h.buffer = hb_buffer_create();
  return font;
}

// Glyph index 0 means the charmap has no entry for the character.
bool EmbeddedFont::has_char(char32_t c) const { return FT_Get_Char_Index(handles_->face, c) != 0; }

float EmbeddedFont::char_advance(char32_t c) {
  // Advances are cached per character, including a 0 for a missing one, so repeated measuring of
  // the same text does no repeated HarfBuzz lookups.
  if (auto known = advances_.find(c); known != advances_.end()) return known->second;
  hb_codepoint_t gid = 0;
  float advance = 0;
  if (hb_font_get_nominal_glyph(handles_->font, c, &gid)) {
    advance = static_cast<float>(hb_font_get_glyph_h_advance(handles_->font, gid)) * 1000.0f /
              static_cast<float>(units_per_em_);
  }
  advances_.emplace(c, advance);
  return advance;
}

bool EmbeddedFont::monospaced() {
  // Computed once and cached. If the face lacks '0', that advance is 0 and the result is false.
  if (!monospaced_) {
    const float first = char_advance(U'0');
    bool same = first > 0;
    for (char32_t c : std::u32string_view(U"iImMW .,_")) same = same && char_advance(c) == first;
    monospaced_ = same;
  }
  return *monospaced_;
}

void EmbeddedFont::shape(std::string_view utf8, bool rtl, bool ligatures, std::vector<ShapedGlyph>& out) {
  hb_buffer_t* buffer = handles_->buffer;
  // One buffer is shared by every call, so it is reset first. The script and language are guessed
  // from the text, but the direction is then set from `rtl`.
  hb_buffer_reset(buffer);
  hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_feature_t features[2];
  unsigned feature_count = 0;
  // Turning ligatures off disables both standard ligatures and contextual ligatures.
  if (!ligatures) {
    hb_feature_from_string("liga=0", -1, &features[feature_count++]);
    hb_feature_from_string("clig=0", -1, &features[feature_count++]);
  }
  hb_shape(handles_->font, buffer, features, feature_count);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  const float scale = 1000.0f / static_cast<float>(units_per_em_);
  for (unsigned k = 0; k < count; ++k) {
    // Clusters are byte offsets into `utf8`, because the whole string was added starting at offset
    // 0. Glyphs are appended to `out`, not written over what it holds.
    out.push_back({info[k].codepoint, static_cast<float>(position[k].x_advance) * scale, info[k].cluster});
  }
}

float EmbeddedFont::recorded_width(std::uint32_t gid) const {
  // Rounded to the four decimals the file keeps.
  const float exact = static_cast<float>(hb_font_get_glyph_h_advance(handles_->font, gid)) * 1000.0f /
                      static_cast<float>(units_per_em_);
  // For example, 600.09766 becomes 600.0977.
  return std::round(exact * 10000.0f) / 10000.0f;
}

void EmbeddedFont::use_glyph(std::uint32_t gid, std::string_view text) {
  // The first text recorded for a glyph is kept, and later calls for the same glyph do not replace
  // it.
  auto [at, inserted] = used_.try_emplace(gid);
  if (inserted) at->second = text;
}

FontEmbedding EmbeddedFont::embedding(std::string_view tag) const {
  FT_Face face = handles_->face;
  const int upem = face->units_per_EM;
  FontEmbedding e;
  e.base_font = std::string(tag) + "+" + postscript_name_;

  std::map<std::uint32_t, float> widths;
  // Glyph 0 always gets a width entry, to match its forced place in the subset. The widths map
  // also serves as the list of glyphs that `subset_program` keeps.
  widths.emplace(0, recorded_width(0));
  for (const auto& [gid, text] : used_) widths.emplace(gid, recorded_width(gid));
  if (kind_ != FaceKind::colour) e.font_file = subset_program(bytes_, index_, widths);

  int cap_height = to_thousandths(face->ascender, upem);
  // The cap height is read from OS/2 only from table version 2 onward; for older tables or a
  // missing one, the ascender stands in.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 != nullptr && os2->version >= 2) {
    cap_height = to_thousandths(os2->sCapHeight, upem);
  }
  float italic_angle = 0;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)); post != nullptr) {
    // The post table stores the angle as 16.16 fixed point, so dividing by 65536 gives degrees.
    italic_angle = static_cast<float>(post->italicAngle) / 65536.0f;
  }
  // The values are PDF font descriptor flag bits: 1 is fixed pitch, 32 is non-symbolic and 64 is
  // italic.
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
  // Each glyph gets its own entry, in ascending id order because the source is a std::map.
  for (const auto& [gid, width] : widths) e.widths += std::to_string(gid) + " [" + format_number(width) + "] ";
  e.widths += "]";

  std::vector<std::pair<std::uint32_t, std::string_view>> mapped;
  for (const auto& [gid, text] : used_) {
    // Glyph 0 and glyphs recorded without text get no mapping, so search and copy yield nothing
    // for them.
    if (gid != 0 && !text.empty()) mapped.emplace_back(gid, text);
  }
  // Two-byte codes match the two-byte glyph ids, since the codes written for this font are its
  // glyph ids.
  e.to_unicode = to_unicode_cmap(mapped, 2);
  return e;
}

std::optional<ColourGlyph> EmbeddedFont::colour_glyph(std::uint32_t gid) const {
  FT_Face face = handles_->face;
  if (kind_ != FaceKind::colour || face->size == nullptr || FT_Load_Glyph(face, gid, FT_LOAD_COLOR) != 0) {
    return std::nullopt;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  const float ppem = static_cast<float>(face->size->metrics.y_ppem);
  // Only BGRA bitmaps are taken, and empty bitmaps or a zero pixel size give nothing.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0 || ppem <= 0) {
    return std::nullopt;
  }
  ColourGlyph g;
  g.width = bitmap.width;
  g.height = bitmap.rows;
  g.rgb.reserve(std::size_t{g.width} * g.height * 3);
  g.alpha.reserve(std::size_t{g.width} * g.height);
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // Rows are addressed through `pitch`, because a row may hold more bytes than four per pixel.
    const unsigned char* p = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned col = 0; col < bitmap.width; ++col, p += 4) {
      const unsigned a = p[3];
      // FreeType gives premultiplied colour.
      const auto straight = [a](unsigned v) { return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, v * 255 / a)); };
      // The bytes come in blue, green, red, alpha order, so they are read in reverse to give RGB.
      g.rgb.push_back(straight(p[2]));
      g.rgb.push_back(straight(p[1]));
      g.rgb.push_back(straight(p[0]));
      g.alpha.push_back(static_cast<std::uint8_t>(a));
    }
  }
  // The strike's pixels scaled to the em: the glyph box stands on the baseline as the bitmap says.
  const float scale = 1000.0f / ppem;
  g.x0 = static_cast<float>(face->glyph->bitmap_left) * scale;
  // The bottom edge lies `rows` below `bitmap_top`. For example, at 100 ppem with top 100 and 120
  // rows, y0 = −20×10 = −200 and h = 1200.
  g.y0 = static_cast<float>(face->glyph->bitmap_top - static_cast<int>(bitmap.rows)) * scale;
  g.w = static_cast<float>(bitmap.width) * scale;
  g.h = static_cast<float>(bitmap.rows) * scale;
  return g;
}

}  // namespace pennaro::pdf
