// The one CommonMark reading both exports share: GitHub-flavoured tables,
// strikethrough (one or two tildes) and task-list items, raw HTML passed
// through, nothing else.
#pragma once

#include <string>
#include <string_view>

struct cmark_node;
struct cmark_parser;

namespace pennaro {

// A parsed document; owns the parser (its extensions are needed to render) and the tree.
class ParsedMarkdown {
 public:
  explicit ParsedMarkdown(std::string_view markdown);
  ~ParsedMarkdown();
  ParsedMarkdown(const ParsedMarkdown&) = delete;
  ParsedMarkdown& operator=(const ParsedMarkdown&) = delete;

  cmark_node* root() const { return root_; }

  // CommonMark's reference HTML with the GitHub-flavoured forms of the three extensions;
  // aligned cells carry style="text-align: …".
  std::string render_html() const;

 private:
  cmark_parser* parser_;
  cmark_node* root_;
};

// Parses the whole text with the export options; adjacent text nodes are merged.
inline ParsedMarkdown export_parser(std::string_view markdown) { return ParsedMarkdown(markdown); }

}  // namespace pennaro
