/*
 * Exports a small Markdown sample covering headings, emphasis, code, links, lists, a table, a
 * quote and a rule, and expects no error text.
 */
#include "pdf_export/export_pdf.hpp"

#include <gtest/gtest.h>

namespace pennaro::pdf {
TEST(Smoke, Writes) {
  auto r = export_pdf("/tmp/pdf_smoke.pdf", "# Titre\n\nUn **paragraphe** avec `code` et [lien](x) é€.\n\n- a\n- b\n\n| a | b |\n|---|---|\n| c | d |\n\n> quote\n\n```\ncode line\n```\n\n---\n", std::nullopt, "Moi", "16/12/2026");
  EXPECT_FALSE(r.has_value()) << *r;
}
}
