#include "parser/export_parser.hpp"

#include "platform/utf8.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>

namespace pennaro {
namespace {

// Raw HTML passes through; aligned cells get a style attribute rather than align=. Only "~~"
// strikes, as in the editor: a single "~" pair is its subscript, which the tilde pass reads.
constexpr int kExportOptions =
    CMARK_OPT_UNSAFE | CMARK_OPT_TABLE_PREFER_STYLE_ATTRIBUTES | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;

constexpr const char* kExtensions[] = {"table", "strikethrough", "tasklist"};

cmark_parser* new_export_parser() {
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser* parser = cmark_parser_new(kExportOptions);
  if (parser == nullptr) std::abort();
  for (const char* name : kExtensions) {
    cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
    if (extension == nullptr || !cmark_parser_attach_syntax_extension(parser, extension)) std::abort();
  }
  return parser;
}

}  // namespace

ParsedMarkdown::ParsedMarkdown(std::string_view markdown) : parser_(new_export_parser()) {
  // The parser passes bytes that are not UTF-8 through to its output; the exports write text.
  std::string mended;
  if (!is_valid_utf8(markdown)) markdown = mended = to_valid_utf8(markdown);
  cmark_parser_feed(parser_, markdown.data(), markdown.size());
  root_ = cmark_parser_finish(parser_);
  if (root_ == nullptr) std::abort();
  // "[[Page]]" must reach the walkers as one text node, not split at the brackets.
  cmark_consolidate_text_nodes(root_);
}

ParsedMarkdown::~ParsedMarkdown() {
  cmark_node_free(root_);
  cmark_parser_free(parser_);
}

std::string ParsedMarkdown::render_html() const {
  cmark_mem* mem = cmark_get_default_mem_allocator();
  char* html = cmark_render_html_with_mem(root_, kExportOptions, cmark_parser_get_syntax_extensions(parser_), mem);
  std::string out(html);
  mem->free(html);
  return out;
}

}  // namespace pennaro
