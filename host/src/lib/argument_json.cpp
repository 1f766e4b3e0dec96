#include "lib/argument_json.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include <charconv>
#include <limits>
#include <string>

namespace pennaro {

namespace {

namespace json = boost::json;

class ArgumentsHandler {
 public:
  // The basic_parser handler interface requires these four limits; at the maximum they impose no
  // size limit of their own.
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  // A value_stack must be reset before anything is pushed onto it.
  ArgumentsHandler() { stack.reset(); }

  json::value_stack stack;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) { return true; }
  bool on_object_end(std::size_t n, json::error_code&) {
    stack.push_object(n);
    return true;
  }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t n, json::error_code&) {
    stack.push_array(n);
    return true;
  }
  // Key and string parts are gathered with push_chars and joined with the last part by push_key or
  // push_string.
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    stack.push_key(s);
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    stack.push_chars(s);
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    stack.push_string(s);
    return true;
  }
  // The number's text so far; the final piece comes with on_int64, on_uint64 or on_double.
  bool on_number_part(json::string_view s, json::error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }
  // The text "-0" reads as the integer 0, which would lose the sign, so it is pushed as the double
  // -0.0 instead.
  bool on_int64(std::int64_t i, json::string_view s, json::error_code&) {
    if (whole_number(s) == "-0") {
      stack.push_double(-0.0);
    } else {
      stack.push_int64(i);
    }
    return true;
  }
  // The text is not needed here, but the buffer must still be emptied, or the next number's text
  // would start with this one's.
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
    number_.clear();
    stack.push_uint64(u);
    return true;
  }
  // The parser's own conversion may miss the nearest double by a little; the reasons quote it.
  bool on_double(double d, json::string_view s, json::error_code&) {
    std::string text = whole_number(s);
    double exact = d;
    // from_chars writes `exact` only on success; on failure, or when it stops before the end of
    // the text, the parser's own value is kept.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), exact);
    stack.push_double(ec == std::errc() && end == text.data() + text.size() ? exact : d);
    return true;
  }
  bool on_bool(bool b, json::error_code&) {
    stack.push_bool(b);
    return true;
  }
  bool on_null(json::error_code&) {
    stack.push_null();
    return true;
  }
  // Required handler callbacks; comments are dropped and add nothing to the value.
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // Example: parts "12" and "3" followed by the last part ".5" give "123.5". The moved-from buffer
  // is cleared because its state after a move is not specified.
  std::string whole_number(json::string_view last_part) {
    std::string text = std::move(number_);
    number_.clear();
    text.append(last_part.data(), last_part.size());
    return text;
  }

  std::string number_;
};

}  // namespace

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the `\uXXXX` escape at `at` (which holds the backslash), or -1.
int escape_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_digit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogate_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (!in_string || c != '\\') {
      if (c == '"') in_string = !in_string;
      out += c;
      ++i;
      continue;
    }
    int unit = escape_unit(text, i);
    if (is_high_surrogate(unit) && is_low_surrogate(escape_unit(text, i + 6))) {
      out.append(text.substr(i, 12));
      i += 12;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      out += "\\uFFFD";
      i += 6;
    } else {
      // Any other escape: its two first characters, so an escaped quote or backslash is passed over.
      out.append(text.substr(i, std::min<std::size_t>(2, text.size() - i)));
      i += 2;
    }
  }
  return out;
}

std::variant<json::value, UnreadableArguments> parse_arguments(std::string_view json_text) {
  std::string text = replace_lone_surrogate_escapes(json_text);
  json::parse_options options;
  options.max_depth = 127;  // as deep as the page's own reader nests
  json::basic_parser<ArgumentsHandler> parser(options);
  json::error_code ec;
  // With `more` false the text is taken as complete; `used` is the count of bytes consumed, which
  // is where an error stopped, and bytes left after a complete value are reported as extra_data.
  std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  if (!ec && used != text.size()) ec = json::error::extra_data;
  if (ec) return UnreadableArguments{"not JSON: " + ec.message() + " at byte " + std::to_string(used)};
  return parser.handler().stack.release();
}

}  // namespace pennaro
