// Superscript and subscript written as HTML tags before the Markdown is parsed,
// since the export parser knows neither.
#pragma once

#include <string>
#include <string_view>

namespace pennaro {

// Every line outside a fenced code block (backticks or tildes) and outside an indented
// code block gets its "^" pairs as <sup> and then its "~" pairs as <sub>. Within a line,
// code spans, link and image targets, reference definitions and autolinks and bare web
// addresses are copied unchanged, and no pair reaches across them.
std::string HtmlPrePass(std::string_view markdown);

// One delimiter over one line: a pair whose content is not empty and has no
// white space at either end becomes <tag>content</tag>, the content escaped.
// A tilde standing next to another tilde (strikethrough "~~") never pairs.
std::string mark_pairs_in_line(std::string_view line, char delimiter, std::string_view tag);

}  // namespace pennaro
