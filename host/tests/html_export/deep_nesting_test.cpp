// A document nested a hundred thousand levels deep is exported whole.
#include "html_export/export_html.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pennaro {
namespace {

// Counts matches that do not overlap, resuming the search just after each match.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Each container marker is repeated a hundred thousand times before the text. The page must hold
// exactly one opening tag per level and still contain the innermost text.
TEST(HtmlExportDepth, HundredThousandLevelsOfEachContainer) {
  constexpr std::size_t kLevels = 100'000;
  struct Case {
    const char* level;
    const char* opening;
  } cases[] = {{"> ", "<blockquote>"}, {"- ", "<ul>"}, {"1. ", "<ol>"}};
  for (const Case& c : cases) {
    std::string markdown;
    for (std::size_t i = 0; i < kLevels; ++i) markdown += c.level;
    markdown += "fin";
    std::string page = render_export_page("/tmp/profond.html", markdown, std::nullopt, false, std::nullopt);
    EXPECT_EQ(count(page, c.opening), kLevels) << c.level;
    EXPECT_NE(page.find("fin"), std::string::npos) << c.level;
  }
}

}  // namespace
}  // namespace pennaro
