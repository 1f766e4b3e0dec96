/*
 * Turns a run list into layout pieces and lays them out. flatten_runs walks the runs in order and
 * recurses into nested runs with the link flag set. layout_paragraph flattens and then calls
 * layout_pieces, which writes the wrapped lines at the writer's cursor.
 */
#include "pdf_export/run_layout.hpp"

#include <type_traits>

namespace pennaro::pdf {

void flatten_runs(const std::vector<ExportRun>& runs, bool in_link, bool force_bold,
                  std::vector<LayoutPiece>& pieces) {
  for (const ExportRun& run : runs) {
    std::visit(
        [&](const auto& r) {
          using Kind = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<Kind, export_run::Text>) {
            // force_bold adds bold to plain text; it carries into nested runs but never into code
            // spans, which drop every style.
            pieces.push_back({r.text, r.bold || force_bold, r.italic, r.strike, false, in_link});
          } else if constexpr (std::is_same_v<Kind, export_run::CodeSpan>) {
            pieces.push_back({r.text, false, false, false, true, in_link});
          } else if constexpr (std::is_same_v<Kind, export_run::HardBreak>) {
            pieces.push_back({" ", false, false, false, false, in_link});
          } else {
            // The remaining kind carries nested runs, appended in place with in_link set so each
            // of their pieces is marked as link text.
            flatten_runs(r.runs, true, force_bold, pieces);
          }
        },
        static_cast<const ExportRunKind&>(run));
  }
}

void layout_paragraph(PdfWriter& writer, const PdfFonts& fonts, const std::vector<ExportRun>& runs, float size_pt,
                      float indent, bool force_bold) {
  std::vector<LayoutPiece> pieces;
  flatten_runs(runs, false, force_bold, pieces);
  layout_pieces(writer, fonts, pieces, size_pt, indent);
}

}  // namespace pennaro::pdf
