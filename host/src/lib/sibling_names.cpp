/*
 * Picks Markdown stems out of folder entry names and orders them for completion. markdown_stem
 * filters one name at a time. order_sibling_stems sorts by full lower-case keys and then drops
 * adjacent exact duplicates.
 */
#include "lib/sibling_names.hpp"

#include "platform/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>

namespace pennaro {

namespace {

bool is_md_extension(std::string_view extension) {
  // Only the exact two-letter extension in any case counts, so "markdown" or "mdx" does not.
  return extension.size() == 2 && (extension[0] == 'm' || extension[0] == 'M') &&
         (extension[1] == 'd' || extension[1] == 'D');
}

// Full lower-case mapping (one character may become several), locale-neutral.
std::string lower_case(const std::string& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  unicode.toLower(icu::Locale::getRoot());
  std::string lowered;
  unicode.toUTF8String(lowered);
  return lowered;
}

}  // namespace

std::optional<std::string> markdown_stem(std::string_view entry_name) {
  std::size_t dot = entry_name.rfind('.');
  // For example, "notes.MD" gives "notes" and "a.b.md" gives "a.b", while ".md" and "readme" give
  // none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  if (!is_md_extension(entry_name.substr(dot + 1))) return std::nullopt;
  std::string_view stem = entry_name.substr(0, dot);
  if (!is_valid_utf8(stem)) return std::nullopt;
  return std::string(stem);
}

void order_sibling_stems(std::vector<std::string>& stems) {
  std::vector<std::string> keys;
  keys.reserve(stems.size());
  // Each key is computed once per stem, so the sort does not call ICU on every comparison.
  for (const std::string& stem : stems) keys.push_back(lower_case(stem));
  std::vector<std::size_t> order(stems.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // std::string compares like memcmp: UTF-8 bytes, which is code point order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(stems.size());
  for (std::size_t index : order) {
    // The duplicate check compares the stems exactly, so "Notes" and "notes" both stay; only
    // identical neighbours are dropped.
    if (!sorted.empty() && sorted.back() == stems[index]) continue;
    sorted.push_back(std::move(stems[index]));
  }
  stems = std::move(sorted);
}

}  // namespace pennaro
