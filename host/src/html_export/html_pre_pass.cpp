#include "html_export/html_pre_pass.hpp"

#include "html_export/escape_html.hpp"
#include "parser/white_space.hpp"

#include <array>
#include <cctype>
#include <optional>

namespace pennaro {
namespace {

bool is_tilde_neighbour(std::string_view line, std::size_t at) {
  return (at > 0 && line[at - 1] == '~') || (at + 1 < line.size() && line[at + 1] == '~');
}

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Columns of leading blanks, a tab reaching the next multiple of four.
std::size_t indent_columns(std::string_view line) {
  std::size_t columns = 0;
  for (char c : line) {
    if (c == ' ') {
      ++columns;
    } else if (c == '\t') {
      columns += 4 - columns % 4;
    } else {
      break;
    }
  }
  return columns;
}

struct Fence {
  char mark;
  std::size_t length;
};

// A fence line: three or more backticks or tildes after white space (the editor nests
// code blocks in lists, so any indent is taken). The backtick fence's info has no backtick.
std::optional<Fence> fence_of(std::string_view line) {
  const std::string_view text = trim_start_white_space(line);
  if (text.empty() || (text[0] != '`' && text[0] != '~')) return std::nullopt;
  const std::size_t length = text.find_first_not_of(text[0]);
  const std::size_t run = length == std::string_view::npos ? text.size() : length;
  if (run < 3) return std::nullopt;
  if (text[0] == '`' && text.find('`', run) != std::string_view::npos) return std::nullopt;
  return Fence{text[0], run};
}

bool closes(const Fence& open, std::string_view line) {
  const std::optional<Fence> fence = fence_of(line);
  return fence && fence->mark == open.mark && fence->length >= open.length &&
         is_blank(trim_start_white_space(line).substr(fence->length));
}

bool is_list_item(std::string_view line) {
  const std::string_view text = trim_start_white_space(line);
  if (text.size() >= 2 && (text[0] == '-' || text[0] == '*' || text[0] == '+') && (text[1] == ' ' || text[1] == '\t')) {
    return true;
  }
  std::size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  return digits > 0 && digits + 1 < text.size() && (text[digits] == '.' || text[digits] == ')') &&
         (text[digits + 1] == ' ' || text[digits + 1] == '\t');
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Looks for the backtick run that closes a code span. Once a search has run to the end of the line
// it knows the last run of each length, so an opener with no closer ahead costs nothing more.
class CodeSpans {
 public:
  explicit CodeSpans(std::string_view line) : line_(line) { last_run_.fill(std::string_view::npos); }

  // The end of the span opened by the run of `length` at `at`, or npos.
  std::size_t end(std::size_t at, std::size_t length) {
    if (complete_ && length < last_run_.size() &&
        (last_run_[length] == std::string_view::npos || last_run_[length] <= at)) {
      return std::string_view::npos;
    }
    std::size_t from = at + length;
    while (true) {
      const std::size_t open = line_.find('`', from);
      if (open == std::string_view::npos) break;
      std::size_t close = line_.find_first_not_of('`', open);
      if (close == std::string_view::npos) close = line_.size();
      if (close - open < last_run_.size()) last_run_[close - open] = open;
      if (close - open == length) return close;
      from = close;
    }
    complete_ = true;
    return std::string_view::npos;
  }

 private:
  std::string_view line_;
  std::array<std::size_t, 256> last_run_;
  bool complete_ = false;
};

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }
bool is_punctuation(char c) { return c > ' ' && c < 127 && !std::isalnum(static_cast<unsigned char>(c)); }

// The end of a link or image target "(destination "title")" whose "(" is at `at`: just past its ")",
// or npos when the text there is not one. As in CommonMark, a bare destination holds no blank and
// nests parentheses at most 32 deep, which also keeps every look ahead short.
std::size_t target_end(std::string_view line, std::size_t at) {
  const std::size_t n = line.size();
  std::size_t i = at + 1;
  while (i < n && is_blank_char(line[i])) ++i;
  if (i < n && line[i] == '<') {
    const std::size_t close = line.find_first_of("<>\n", i + 1);
    if (close == std::string_view::npos || line[close] != '>') return std::string_view::npos;
    i = close + 1;
  } else {
    int depth = 0;
    for (; i < n; ++i) {
      const char c = line[i];
      if (c == '\\' && i + 1 < n && is_punctuation(line[i + 1])) {
        ++i;
      } else if (is_blank_char(c) || static_cast<unsigned char>(c) < ' ') {
        break;
      } else if (c == '(') {
        if (++depth > 32) return std::string_view::npos;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
  }
  const std::size_t destination_end = i;
  while (i < n && is_blank_char(line[i])) ++i;
  if (i < n && i > destination_end && (line[i] == '"' || line[i] == '\'' || line[i] == '(')) {
    const char closer = line[i] == '(' ? ')' : line[i];
    for (++i; i < n && line[i] != closer; ++i) {
      if (line[i] == '\\' && i + 1 < n) {
        ++i;
      } else if (closer == ')' && line[i] == '(') {
        return std::string_view::npos;
      }
    }
    if (i == n) return std::string_view::npos;
    ++i;
    while (i < n && is_blank_char(line[i])) ++i;
  }
  return i < n && line[i] == ')' ? i + 1 : std::string_view::npos;
}

// "<scheme:…>" or "<name@host>": just past its ">", or npos.
std::size_t autolink_end(std::string_view line, std::size_t at) {
  const std::size_t close = line.find_first_of("<> \t\r\n", at + 1);
  if (close == std::string_view::npos || line[close] != '>' || close == at + 1) return std::string_view::npos;
  const std::string_view inside = line.substr(at + 1, close - at - 1);
  const std::size_t colon = inside.find(':');
  const bool uri = colon != std::string_view::npos && colon >= 2 && is_ascii_letter(inside[0]);
  const bool mail = inside.find('@') != std::string_view::npos;
  return uri || mail ? close + 1 : std::string_view::npos;
}

bool starts_web_address(std::string_view line, std::size_t at) {
  const std::string_view rest = line.substr(at);
  if (!rest.starts_with("http://") && !rest.starts_with("https://") && !rest.starts_with("www.")) return false;
  if (at == 0) return true;
  const char before = line[at - 1];
  return before == ' ' || before == '\t' || before == '(' || before == '*' || before == '_' || before == '~' ||
         before == '"' || before == '\'';
}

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

namespace {

// Calls `take` with each byte range [begin, end) of the line that the pairs must leave alone, in order.
template <typename Take>
void for_each_protected_range(std::string_view line, Take take) {
  // A reference definition "[label]: target …" keeps everything after its colon.
  const std::string_view text = trim_start_white_space(line);
  if (text.starts_with('[') && !text.starts_with("[^") && indent_columns(line) < 4) {
    const std::size_t label_end = text.find("]:");
    if (label_end != std::string_view::npos && text.find(']') == label_end) {
      take(line.size() - text.size() + label_end + 2, line.size());
      return;
    }
  }
  CodeSpans code_spans(line);
  std::size_t escaped = std::string_view::npos;  // the last character written after a backslash
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    std::size_t end = std::string_view::npos;
    // An escaped character is text; backtick runs are always read whole, as the index holds them.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] != '`') {
      escaped = i + 1;
      i += 2;
      continue;
    }
    if (c == '`') {
      std::size_t run_end = line.find_first_not_of('`', i);
      if (run_end == std::string_view::npos) run_end = line.size();
      end = code_spans.end(i, run_end - i);
      if (end == std::string_view::npos) {
        i = run_end;  // an unmatched run is plain text, however long
        continue;
      }
    } else if (c == '(' && i > 0 && line[i - 1] == ']' && escaped != i - 1) {
      end = target_end(line, i);
    } else if (c == '<') {
      end = autolink_end(line, i);
    } else if (starts_web_address(line, i)) {
      end = line.find_first_of(" \t\r\n<", i);
      if (end == std::string_view::npos) end = line.size();
    }
    if (end == std::string_view::npos) {
      ++i;
      continue;
    }
    take(i, end);
    i = end;
  }
}

}  // namespace

std::string HtmlPrePass(std::string_view markdown) {
  std::string out;
  out.reserve(markdown.size() + markdown.size() / 16);
  std::optional<Fence> fence;
  // Indented code starts after a blank line that does not sit inside a list, and runs while lines stay indented.
  bool after_blank = true;
  bool in_list = false;
  bool in_indented_code = false;
  std::size_t at = 0;
  while (at < markdown.size()) {
    std::size_t end = markdown.find('\n', at);
    end = end == std::string_view::npos ? markdown.size() : end + 1;
    std::string_view line = markdown.substr(at, end - at);
    at = end;
    if (fence) {
      if (closes(*fence, line)) fence.reset();
      out.append(line);
      continue;
    }
    if (is_blank(line)) {
      after_blank = true;
      out.append(line);
      continue;
    }
    const bool indented = indent_columns(line) >= 4;
    in_indented_code = indented && (in_indented_code || (after_blank && !in_list));
    after_blank = false;
    if (in_indented_code) {
      out.append(line);
      continue;
    }
    if (is_list_item(line)) {
      in_list = true;
    } else if (indent_columns(line) == 0) {
      in_list = false;
    }
    if ((fence = fence_of(line))) {
      out.append(line);
      continue;
    }
    if (line.find_first_of("^~") == std::string_view::npos) {
      out.append(line);
      continue;
    }
    const auto mark = [&out](std::string_view open) {
      if (open.find_first_of("^~") == std::string_view::npos) {
        out.append(open);
      } else {
        out.append(mark_pairs_in_line(mark_pairs_in_line(open, '^', "sup"), '~', "sub"));
      }
    };
    std::size_t from = 0;
    for_each_protected_range(line, [&](std::size_t begin, std::size_t stop) {
      mark(line.substr(from, begin - from));
      out.append(line.substr(begin, stop - begin));
      from = stop;
    });
    mark(line.substr(from));
  }
  return out;
}

}  // namespace pennaro
