#include "html_export/html_pre_pass.hpp"

#include "html_export/escape_html.hpp"
#include "parser/white_space.hpp"

namespace pennaro {
namespace {

bool is_tilde_neighbour(std::string_view line, std::size_t at) {
  return (at > 0 && line[at - 1] == '~') || (at + 1 < line.size() && line[at + 1] == '~');
}

bool is_fence_line(std::string_view line) { return trim_start_white_space(line).starts_with("```"); }

}  // namespace

std::string mark_pairs_in_line(std::string_view line, char delimiter, std::string_view tag) {
  const bool tilde = delimiter == '~';
  std::string out;
  out.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t open = line.find(delimiter, at);
    if (open == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    out.append(line.substr(at, open - at));
    at = open + 1;
    if (tilde && is_tilde_neighbour(line, open)) {
      out += delimiter;
      continue;
    }
    std::size_t close = line.find(delimiter, open + 1);
    std::string_view content =
        close == std::string_view::npos ? std::string_view() : line.substr(open + 1, close - open - 1);
    if (close == std::string_view::npos || (tilde && is_tilde_neighbour(line, close)) || !is_pair_content(content)) {
      // Refused: a later delimiter, this closer included, may still open a pair.
      out += delimiter;
      continue;
    }
    out.append("<").append(tag).append(">");
    append_escaped_html(out, content);
    out.append("</").append(tag).append(">");
    at = close + 1;
  }
  return out;
}

std::string HtmlPrePass(std::string_view markdown) {
  std::string out;
  out.reserve(markdown.size() + markdown.size() / 16);
  bool in_fence = false;
  std::size_t at = 0;
  while (at < markdown.size()) {
    std::size_t end = markdown.find('\n', at);
    end = end == std::string_view::npos ? markdown.size() : end + 1;
    std::string_view line = markdown.substr(at, end - at);
    at = end;
    if (is_fence_line(line)) {
      in_fence = !in_fence;
      out.append(line);
      continue;
    }
    if (in_fence || line.find_first_of("^~") == std::string_view::npos) {
      out.append(line);
      continue;
    }
    out.append(mark_pairs_in_line(mark_pairs_in_line(line, '^', "sup"), '~', "sub"));
  }
  return out;
}

}  // namespace pennaro
