/*
 * Reads typed arguments of one command from a parsed JSON value and, when a key is missing or
 * holds the wrong kind or range of value, throws ArgumentRefused with a message naming the key and
 * the command. The reason texts come from describe_json_value, which prints the offending value
 * through describe_double and describe_string. Each accessor goes through find, and most go
 * through required; every failure ends in refuse, which throws, so code after a refuse call runs
 * only when the check passed.
 */
#include "lib/command_args.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <limits>
#include <string>

namespace pennaro {

namespace {

// Floating point numbers as the JSON reader's reasons print them: the shortest digits that
// read back the same, in plain decimals from 1e-5 up to 1e16 (whole numbers keep a ".0"),
// else as 1e16 or 1.5e-7.
std::string describe_double(double d) {
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same double; a
  // failed conversion leaves the view empty.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  std::string_view scientific(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
  std::string text;
  if (!scientific.empty() && scientific[0] == '-') {
    text = "-";
    scientific.remove_prefix(1);
  }
  // Zero of either sign arrives here with its sign already split off, so -0.0 prints as "-0.0".
  if (d == 0) return text + "0.0";
  std::size_t e = scientific.find('e');
  if (e == std::string_view::npos) return text + std::string(scientific);  // inf or nan
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = std::stoi(std::string(scientific.substr(e + 1)));
  int length = static_cast<int>(digits.size());
  // Worked cases: 1234.5 is "1.2345e+03", digits "12345", kk 4, giving "1234.5"; 100 is "1e+02",
  // kk 3, k 2, giving "100.0"; 0.00015 is "1.5e-04", kk -3, giving "0.00015"; 1e16 has kk 17 and
  // falls through to "1e16".
  int kk = exponent + 1;  // 10^(kk-1) <= |d| < 10^kk
  int k = kk - length;
  if (k >= 0 && kk <= 16) return text + digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  if (kk > 0 && kk <= 16) return text + digits.substr(0, kk) + "." + digits.substr(kk);
  if (kk > -5 && kk <= 0) return text + "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  std::string mantissa = length == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
  return text + mantissa + "e" + std::to_string(kk - 1);
}

// Strings as the reasons quote them: printable characters as they are; the escapes \0 \t \r
// \n \\ \"; other controls, format characters, separators other than the space, unassigned
// and private-use code points and combining marks as \u{hex}.
std::string describe_string(std::string_view text) {
  std::string out = "\"";
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    std::int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    switch (c) {
      // A continue inside this switch moves on to the next character of the while loop.
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
    }
    bool escaped = c < 0;
    if (!escaped && c != ' ') {
      switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR: escaped = true; break;
        // Grapheme-extending code points are the combining marks; everything else not listed is
        // copied as its original bytes.
        default: escaped = u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
      }
    }
    if (!escaped) {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      continue;
    }
    char hex[16];
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex, c < 0 ? 0xFFFD : c, 16);
    out += "\\u{";
    out.append(hex, ec == std::errc() ? end : hex);
    out += '}';
  }
  out += '"';
  return out;
}

// Example for u32: -1 gives "invalid value: integer `-1`, expected u32", and 5.0, being floating
// point, gives "invalid type: floating point `5.0`, expected u32". The function has no final
// return because refuse throws.
template <typename Int>
Int read_integer(const CommandArgs& args, std::string_view key, const boost::json::value& value,
                 std::string_view expected) {
  if (value.is_int64()) {
    std::int64_t v = value.get_int64();
    // For u32 the minimum is 0, which converts to int64 in the comparison, so negative values are
    // caught.
    if (v < std::numeric_limits<Int>::min() || v > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
      args.refuse(key, invalid_value_reason(value, expected));
    }
    return static_cast<Int>(v);
  }
  if (value.is_uint64()) {
    std::uint64_t v = value.get_uint64();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
      args.refuse(key, invalid_value_reason(value, expected));
    }
    return static_cast<Int>(v);
  }
  args.refuse(key, invalid_type_reason(value, expected));
}

}  // namespace

// Sequences and maps are described by their kind only, never by their contents.
std::string describe_json_value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return value.get_bool() ? "boolean `true`" : "boolean `false`";
    case boost::json::kind::int64: return "integer `" + std::to_string(value.get_int64()) + "`";
    case boost::json::kind::uint64: return "integer `" + std::to_string(value.get_uint64()) + "`";
    case boost::json::kind::double_: return "floating point `" + describe_double(value.get_double()) + "`";
    case boost::json::kind::string: return "string " + describe_string(value.get_string());
    case boost::json::kind::array: return "sequence";
    case boost::json::kind::object: return "map";
  }
  return "value";
}

std::string invalid_type_reason(const boost::json::value& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

std::string invalid_value_reason(const boost::json::value& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

CommandArgs::CommandArgs(std::string_view command, const boost::json::value& arguments)
    : command_(command), arguments_(arguments) {}

// When the arguments are not an object, every key counts as missing.
const boost::json::value* CommandArgs::find(std::string_view key) const {
  if (!arguments_.is_object()) return nullptr;
  return arguments_.get_object().if_contains(key);
}

void CommandArgs::refuse(std::string_view key, std::string_view reason) const {
  throw ArgumentRefused("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " +
                        std::string(reason));
}

const boost::json::value& CommandArgs::required(std::string_view key) const {
  const boost::json::value* value = find(key);
  if (value == nullptr) {
    // Example with command "cmd" and key "k": "invalid args `k` for command `cmd`: command cmd
    // missing required key k".
    refuse(key, "command " + command_ + " missing required key " + std::string(key));
  }
  return *value;
}

std::string CommandArgs::text(std::string_view key) const {
  const boost::json::value& value = required(key);
  if (!value.is_string()) refuse(key, invalid_type_reason(value, "a string"));
  return std::string(value.get_string());
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const boost::json::value* value = find(key);
  // Unlike text, an absent key and a null value both give no value; any other non-string value is
  // refused.
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) refuse(key, invalid_type_reason(*value, "a string"));
  return std::string(value->get_string());
}

bool CommandArgs::boolean(std::string_view key) const {
  const boost::json::value& value = required(key);
  if (!value.is_bool()) refuse(key, invalid_type_reason(value, "a boolean"));
  return value.get_bool();
}

std::uint32_t CommandArgs::u32(std::string_view key) const {
  return read_integer<std::uint32_t>(*this, key, required(key), "u32");
}

std::int32_t CommandArgs::i32(std::string_view key) const {
  return read_integer<std::int32_t>(*this, key, required(key), "i32");
}

// An empty sequence gives an empty list; a non-string element is reported under the list's key,
// not its index, and stops the reading there.
std::vector<std::string> CommandArgs::text_list(std::string_view key) const {
  const boost::json::value& value = required(key);
  if (!value.is_array()) refuse(key, invalid_type_reason(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value.get_array().size());
  for (const boost::json::value& element : value.get_array()) {
    if (!element.is_string()) refuse(key, invalid_type_reason(element, "a string"));
    texts.emplace_back(element.get_string());
  }
  return texts;
}

}  // namespace pennaro
