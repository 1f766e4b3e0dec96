// Documents nested far deeper than any stack could follow level by level: the tree is
// built, both passes reach the innermost text, and it is taken apart again, all in the
// test thread's ordinary stack.
#include "pdf_export/export_pdf.hpp"
#include "pdf_export/export_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pennaro {
namespace {

// The blocks directly inside a quote or a list's only item, or none.
const std::vector<ExportBlock>* nested_blocks(const ExportBlock& block) {
  if (const auto* quote = std::get_if<export_block::Blockquote>(&block)) return &quote->children;
  if (const auto* bullets = std::get_if<export_block::BulletList>(&block)) {
    return bullets->items.size() == 1 ? &bullets->items[0].children : nullptr;
  }
  if (const auto* ordered = std::get_if<export_block::OrderedList>(&block)) {
    return ordered->items.size() == 1 ? &ordered->items[0].children : nullptr;
  }
  return nullptr;
}

struct DeepCase {
  const char* name;
  const char* level;  // one nesting level's marker, repeated on a single line
};

class DeepNesting : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepNesting, HundredThousandLevelsAreBuiltPassedAndDropped) {
  constexpr std::size_t kLevels = 100'000;
  std::string markdown;
  for (std::size_t i = 0; i < kLevels; ++i) markdown += GetParam().level;
  markdown += "x^2^ [[Page]]";

  std::vector<ExportBlock> tree = build_export_tree(markdown);
  ASSERT_EQ(tree.size(), 1u);
  const ExportBlock* block = &tree[0];
  std::size_t containers = 0;
  while (const std::vector<ExportBlock>* inside = nested_blocks(*block)) {
    ASSERT_EQ(inside->size(), 1u) << "at level " << containers;
    block = &inside->front();
    ++containers;
  }
  const std::size_t levels_per_marker = std::string_view(GetParam().level) == "> - " ? 2 : 1;
  EXPECT_EQ(containers, kLevels * levels_per_marker);

  // The innermost paragraph went through both passes.
  const auto* paragraph = std::get_if<export_block::Paragraph>(block);
  ASSERT_NE(paragraph, nullptr);
  ASSERT_EQ(paragraph->runs.size(), 4u);
  EXPECT_EQ(std::get<export_run::Text>(paragraph->runs[0]).text, "x");
  EXPECT_TRUE(std::get<export_run::Text>(paragraph->runs[1]).sup);
  EXPECT_EQ(std::get<export_run::Link>(paragraph->runs[3]).url, "Page.md");

  // Moved, then dropped: neither follows the levels on the stack.
  std::vector<ExportBlock> moved = std::move(tree);
  moved.clear();
}

// The table of contents finds a heading at the bottom of the same depth.
TEST(DeepNesting, ContentsReachTheInnermostHeading) {
  std::string markdown;
  for (int i = 0; i < 100'000; ++i) markdown += "> - ";
  markdown += "# Titre";
  std::vector<ExportBlock> tree = build_export_tree(markdown);
  std::vector<pdf::TocEntry> entries;
  for (const ExportBlock& block : tree) pdf::collect_toc_entries(block, entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "Titre");
}

INSTANTIATE_TEST_SUITE_P(Markers, DeepNesting,
                         testing::Values(DeepCase{"quotes", "> "}, DeepCase{"bullets", "- "},
                                         DeepCase{"ordered", "1. "}, DeepCase{"quoted_bullets", "> - "}),
                         [](const testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pennaro
