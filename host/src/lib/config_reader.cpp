// Streaming reader of config.json: the parser checks the JSON grammar and UTF-8, the handler
// checks every value against the field it lands in and gives up at the first fault.
#include "lib/config_text.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <array>
#include <charconv>
#include <limits>

namespace pennaro {

namespace {

namespace json = boost::json;

// Which JSON value a field takes; the handler stores a value only when it has this kind.
enum class FieldKind { text_list, text, u32, i32, boolean, optional_text, outline };

struct Field {
  std::string_view name;
  FieldKind kind;
};

// Entries follow Config's member order. The handler addresses fields by their place here (2 is
// theme, 9 auto_close_pairs, 16 window_x), and a top-level array fills them by position, so moving
// an entry means renumbering those cases. seen_ gives each entry one bit, which caps the table at
// 32.
constexpr std::array<Field, 18> fields{{
    {"recent_files", FieldKind::text_list},
    {"session_files", FieldKind::text_list},
    {"theme", FieldKind::text},
    {"editor_width", FieldKind::u32},
    {"autosave_interval_s", FieldKind::u32},
    {"slide_separator", FieldKind::text},
    {"reading_wpm", FieldKind::u32},
    {"date_format", FieldKind::text},
    {"datetime_format", FieldKind::text},
    {"auto_close_pairs", FieldKind::boolean},
    {"pdf_author", FieldKind::text},
    {"html_inline_images", FieldKind::boolean},
    {"html_css_path", FieldKind::optional_text},
    {"outline_collapsed", FieldKind::outline},
    {"window_w", FieldKind::u32},
    {"window_h", FieldKind::u32},
    {"window_x", FieldKind::i32},
    {"window_y", FieldKind::i32},
}};

constexpr std::size_t max_depth = 127;  // the top-level value is the first level

// Integers only as plain decimal digits: no fraction, no exponent, no -0.
template <typename Int>
std::optional<Int> integer_from_text(std::string_view text) {
  // Example: "820" gives 820, while "820.0" and "8.2e2" are refused although they name the same
  // number.
  if (text.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
  if (text == "-0") return std::nullopt;
  if constexpr (std::is_unsigned_v<Int>) {
    if (!text.empty() && text[0] == '-') return std::nullopt;
  }
  Int value{};
  // from_chars refuses values that do not fit, such as "4294967296" for a u32 or "2147483648" for
  // an i32, and the end check refuses text it left unread.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Four hex digits give 0 to 0xFFFF; any other character gives -1.
int hex_value(std::string_view four) {
  int value = 0;
  for (char c : four) {
    int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The parser refuses every \u escape that leaves a surrogate unpaired, but only strings that
// land in a field must be free of them: a skipped value may hold one. Such escapes are
// replaced by \uFFFD (same length), and the strings holding them are noted by their place
// among all strings and keys of the text, so the handler can refuse those it would keep.
struct SurrogateScan {
  std::string text;
  std::vector<std::size_t> tainted_strings;  // ascending
};

// Outside strings only a quote matters. Strings and keys are numbered together in order of
// appearance, the same order in which the handler meets them, so these indexes line up with its
// strings_seen_.
SurrogateScan mend_lone_surrogates(std::string_view text) {
  SurrogateScan scan{std::string(text), {}};
  std::string& s = scan.text;
  std::size_t string_index = 0;
  bool in_string = false;
  bool tainted = false;
  auto escape_at = [&](std::size_t i) {  // the code unit of a \u escape at i, or -1
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
    return hex_value(std::string_view(s).substr(i + 2, 4));
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!in_string) {
      if (s[i] == '"') in_string = true;
      continue;
    }
    if (s[i] == '"') {
      if (tainted) scan.tainted_strings.push_back(string_index);
      ++string_index;
      in_string = tainted = false;
    } else if (s[i] == '\\') {
      int unit = escape_at(i);
      // Every escape that is not a surrogate, including \n or \" where escape_at gives -1.
      // Skipping the escaped character keeps an escaped quote from ending the string and an
      // escaped backslash from starting another escape.
      if (unit < 0xD800 || unit > 0xDFFF) {
        ++i;  // the escaped character
        continue;
      }
      int next = unit <= 0xDBFF ? escape_at(i + 6) : -1;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Leaves i on the last hex digit of the second escape; the loop's ++i moves past it.
        i += 11;  // a well-formed pair
        continue;
      }
      // Only the four digits change, so no later string shifts. After a mended high surrogate, a
      // following escape is examined on its own.
      s.replace(i + 2, 4, "FFFD");
      tainted = true;
      i += 5;
    }
  }
  return scan;
}

enum class Frame { top_object, top_array, text_list, outline, outline_list, skipped };

// Where the next value goes.
enum class Slot { top, field, list_element, outline_list, skipped, refused };

// Handler for boost::json::basic_parser. Each value callback calls next_slot exactly once, since
// it also advances field_ and array_index_. Setting ec and returning false stops the parse. Fields
// the text leaves out keep Config's defaults.
class ConfigHandler {
 public:
  // Required of a basic_parser handler; at the maximum, the parser sets effectively no size limit
  // of its own.
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  Config config;
  // Must point at the scan of this same text for the whole parse.
  const std::vector<std::size_t>* tainted_strings = nullptr;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }

  bool on_object_begin(json::error_code& ec) {
    switch (next_slot()) {
      case Slot::top: return push(Frame::top_object, ec);
      case Slot::skipped: return push(Frame::skipped, ec);
      case Slot::field:
        // Only outline_collapsed takes an object; an object inside a list or as a path's value
        // reaches the default case.
        if (fields[field_].kind != FieldKind::outline) return refuse(ec);
        config.outline_collapsed.clear();
        return push(Frame::outline, ec);
      default: return refuse(ec);
    }
  }

  bool on_array_begin(json::error_code& ec) {
    switch (next_slot()) {
      case Slot::top: return push(Frame::top_array, ec);
      case Slot::skipped: return push(Frame::skipped, ec);
      case Slot::field:
        if (fields[field_].kind != FieldKind::text_list) return refuse(ec);
        // recent_files and session_files are the only text_list fields. list_ stays put while the
        // list is open, because containers nested in it are refused.
        list_ = field_ == 0 ? &config.recent_files : &config.session_files;
        list_->clear();
        return push(Frame::text_list, ec);
      case Slot::outline_list:
        // A path written twice keeps its last list.
        list_ = &config.outline_collapsed[outline_key_];
        list_->clear();
        return push(Frame::outline_list, ec);
      default: return refuse(ec);
    }
  }

  bool on_object_end(std::size_t, json::error_code&) { return pop(); }
  bool on_array_end(std::size_t, json::error_code&) { return pop(); }

  bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
    text_.append(part.data(), part.size());
    return true;
  }

  bool on_key(json::string_view part, std::size_t, json::error_code& ec) {
    std::string_view key = whole_text(part);
    bool ok = true;
    // Every key is counted, skipped or not, so the count keeps step with the scan.
    bool tainted = next_string_is_tainted();
    // A mended surrogate is tolerated only in a skipped value; even an unknown top-level key
    // holding one is refused.
    if (tainted && frames_.back() != Frame::skipped) {
      ok = refuse(ec);
    } else if (frames_.back() == Frame::top_object) {
      ok = take_field_key(key, ec);
    } else if (frames_.back() == Frame::outline) {
      // Kept until the path's array begins, where it picks the map entry.
      outline_key_ = key;
    }
    // Cleared after each key, since whole_text may have returned text_ itself.
    text_.clear();
    return ok;
  }

  bool on_string_part(json::string_view part, std::size_t, json::error_code&) {
    text_.append(part.data(), part.size());
    return true;
  }

  bool on_string(json::string_view part, std::size_t, json::error_code& ec) {
    bool tainted = next_string_is_tainted();
    bool ok = take_string(whole_text(part), tainted, ec);
    text_.clear();
    return ok;
  }

  bool on_number_part(json::string_view part, json::error_code&) {
    number_.append(part.data(), part.size());
    return true;
  }

  // The parsed value is ignored and the text is judged instead, so 30.0 is refused for
  // autosave_interval_s even though its value is whole.
  bool on_int64(std::int64_t, json::string_view part, json::error_code& ec) { return take_number(part, ec); }
  bool on_uint64(std::uint64_t, json::string_view part, json::error_code& ec) { return take_number(part, ec); }
  bool on_double(double, json::string_view part, json::error_code& ec) { return take_number(part, ec); }

  bool on_bool(bool value, json::error_code& ec) {
    Slot slot = next_slot();
    if (slot == Slot::skipped) return true;
    if (slot != Slot::field) return refuse(ec);
    // Booleans reach only auto_close_pairs (9) and html_inline_images (11).
    switch (field_) {
      case 9: config.auto_close_pairs = value; return true;
      case 11: config.html_inline_images = value; return true;
      default: return refuse(ec);
    }
  }

  bool on_null(json::error_code& ec) {
    Slot slot = next_slot();
    if (slot == Slot::skipped) return true;
    // Null is taken only for html_css_path, setting it to none.
    if (slot != Slot::field || fields[field_].kind != FieldKind::optional_text) return refuse(ec);
    config.html_css_path.reset();
    return true;
  }

  bool on_comment_part(json::string_view, json::error_code& ec) { return refuse(ec); }
  bool on_comment(json::string_view, json::error_code& ec) { return refuse(ec); }

 private:
  // One error for every fault: the caller only checks whether ec is set.
  static bool refuse(json::error_code& ec) {
    ec = json::error::syntax;
    return false;
  }

  // A string or key given in one piece is used where it lies; pieces are gathered in text_.
  std::string_view whole_text(json::string_view last_part) {
    // The view may point into the parser's buffer, so callers copy it before returning.
    if (text_.empty()) return {last_part.data(), last_part.size()};
    text_.append(last_part.data(), last_part.size());
    return text_;
  }

  bool push(Frame frame, json::error_code& ec) {
    if (frames_.size() >= max_depth) return refuse(ec);
    frames_.push_back(frame);
    return true;
  }

  bool pop() {
    frames_.pop_back();
    return true;
  }

  // Resolves the slot of the value that starts now, and for fields which one (field_).
  Slot next_slot() {
    // Empty only before the top value, which must be an object or array, as every scalar callback
    // refuses Slot::top.
    if (frames_.empty()) return Slot::top;
    switch (frames_.back()) {
      case Frame::top_object:
        // An unknown key's value is skipped along with everything it holds.
        if (pending_field_ < 0) return Slot::skipped;
        field_ = static_cast<std::size_t>(pending_field_);
        return Slot::field;
      case Frame::top_array:
        // By position: element 0 is recent_files, element 2 theme. A 19th element is refused, and
        // missing trailing ones keep their defaults.
        if (array_index_ >= fields.size()) return Slot::refused;
        field_ = array_index_++;
        return Slot::field;
      case Frame::text_list:
      case Frame::outline_list: return Slot::list_element;
      case Frame::outline: return Slot::outline_list;
      case Frame::skipped: return Slot::skipped;
    }
    return Slot::refused;
  }

  bool take_field_key(std::string_view key, json::error_code& ec) {
    // An unknown key is tolerated: -1 skips its value. A known key given twice refuses the whole
    // text; theme, entry 2, owns bit 4 of seen_.
    pending_field_ = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == key) {
        if (seen_ & (1u << i)) return refuse(ec);  // a field given twice
        seen_ |= 1u << i;
        pending_field_ = static_cast<int>(i);
        break;
      }
    }
    return true;
  }

  // Counts the string or key that has just ended; true when it held an unpaired surrogate.
  bool next_string_is_tainted() {
    // Indexes rise by one per call and the list ascends, so next_tainted_ only moves forward.
    std::size_t index = strings_seen_++;
    if (tainted_strings == nullptr) return false;
    const std::vector<std::size_t>& tainted = *tainted_strings;
    while (next_tainted_ < tainted.size() && tainted[next_tainted_] < index) ++next_tainted_;
    return next_tainted_ < tainted.size() && tainted[next_tainted_] == index;
  }

  bool take_string(std::string_view text, bool tainted, json::error_code& ec) {
    Slot slot = next_slot();
    // Skipped strings pass even when mended; that is what the mending allows.
    if (slot == Slot::skipped) return true;
    if (tainted) return refuse(ec);
    switch (slot) {
      case Slot::list_element: list_->emplace_back(text); return true;
      case Slot::field: break;
      default: return refuse(ec);
    }
    // Only text and optional_text fields take a string.
    switch (field_) {
      case 2: config.theme = text; return true;
      case 5: config.slide_separator = text; return true;
      case 7: config.date_format = text; return true;
      case 8: config.datetime_format = text; return true;
      case 10: config.pdf_author = text; return true;
      case 12: config.html_css_path = text; return true;
      default: return refuse(ec);
    }
  }

  bool take_number(json::string_view last_part, json::error_code& ec) {
    number_.append(last_part.data(), last_part.size());
    // A moved-from string is only valid, not empty, so it is cleared for the next number.
    std::string text = std::move(number_);
    number_.clear();
    Slot slot = next_slot();
    if (slot == Slot::skipped) return true;
    if (slot != Slot::field) return refuse(ec);
    if (fields[field_].kind == FieldKind::u32) {
      std::optional<std::uint32_t> value = integer_from_text<std::uint32_t>(text);
      if (!value) return refuse(ec);
      // A u32 index not listed here falls through to the refusal below.
      switch (field_) {
        case 3: config.editor_width = *value; return true;
        case 4: config.autosave_interval_s = *value; return true;
        case 6: config.reading_wpm = *value; return true;
        case 14: config.window_w = *value; return true;
        case 15: config.window_h = *value; return true;
      }
    } else if (fields[field_].kind == FieldKind::i32) {
      std::optional<std::int32_t> value = integer_from_text<std::int32_t>(text);
      if (!value) return refuse(ec);
      (field_ == 16 ? config.window_x : config.window_y) = *value;
      return true;
    }
    return refuse(ec);
  }

  std::vector<Frame> frames_;
  std::size_t strings_seen_ = 0;
  std::size_t next_tainted_ = 0;
  int pending_field_ = -1;  // field named by the last key of the top object, -1 for an unknown key
  std::size_t field_ = 0;
  std::size_t array_index_ = 0;
  std::uint32_t seen_ = 0;
  std::vector<std::string>* list_ = nullptr;
  std::string outline_key_;
  std::string text_;
  std::string number_;
};

}  // namespace

std::optional<Config> parse_config_text(std::string_view text) {
  json::parse_options options;
  options.max_depth = max_depth;
  options.allow_comments = false;
  options.allow_trailing_commas = false;
  options.allow_invalid_utf8 = false;
  // Mending first lets the parser accept lone surrogates in skipped values; the handler then
  // refuses those it would keep.
  SurrogateScan scan = mend_lone_surrogates(text);
  json::basic_parser<ConfigHandler> parser(options);
  parser.handler().tainted_strings = &scan.tainted_strings;
  json::error_code ec;
  // more is false: the text is the whole input, so an unfinished value is an error.
  std::size_t used = parser.write_some(false, scan.text.data(), scan.text.size(), ec);
  // The parser stops after the value and its trailing white space; anything else left is a fault.
  if (ec || used != scan.text.size()) return std::nullopt;
  return std::move(parser.handler().config);
}

}  // namespace pennaro
