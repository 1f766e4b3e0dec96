/*
 * Reads a Prefs record from JSON and copies it into Config. read_prefs accepts an object or an
 * array; both forms go through read_field, which pairs a field index with its member and a typed
 * reader. Each reader returns a reason, or none on success. The first reason stops reading and
 * becomes the result.
 */
#include "lib/prefs.hpp"

#include <array>
#include <string_view>

namespace pennaro {

namespace {

namespace json = boost::json;

using Reason = std::optional<std::string>;

// Only JSON integers from 0 to 4294967295 are accepted. For example, -1 or 4294967296 is an
// invalid value, while 80.0 is a double and so an invalid type.
Reason read_u32(const json::value& value, std::uint32_t& out) {
  if (value.is_int64()) {
    std::int64_t v = value.get_int64();
    if (v < 0 || v > 0xFFFFFFFFll) return invalid_value_reason(value, "u32");
    out = static_cast<std::uint32_t>(v);
    return std::nullopt;
  }
  if (value.is_uint64()) {
    if (value.get_uint64() > 0xFFFFFFFFull) return invalid_value_reason(value, "u32");
    out = static_cast<std::uint32_t>(value.get_uint64());
    return std::nullopt;
  }
  return invalid_type_reason(value, "u32");
}

Reason read_text(const json::value& value, std::string& out) {
  if (!value.is_string()) return invalid_type_reason(value, "a string");
  out = value.get_string();
  return std::nullopt;
}

Reason read_bool(const json::value& value, bool& out) {
  if (!value.is_bool()) return invalid_type_reason(value, "a boolean");
  out = value.get_bool();
  return std::nullopt;
}

// JSON null clears the stylesheet path; any other non-string is refused.
Reason read_optional_text(const json::value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  if (!value.is_string()) return invalid_type_reason(value, "a string");
  out = std::string(value.get_string());
  return std::nullopt;
}

// The order of these names must match the cases of read_field and the positions of the array form.
constexpr std::size_t field_count = 10;
constexpr std::array<std::string_view, field_count> field_names{
    "editor_width", "autosave_interval_s", "slide_separator", "reading_wpm",        "date_format",
    "datetime_format", "auto_close_pairs", "pdf_author",      "html_inline_images", "html_css_path"};
// Index 9 is html_css_path. It is the only field an object may leave out, but the array form still
// needs a value there, null or a string.
constexpr std::size_t optional_field = 9;

Reason read_field(std::size_t index, const json::value& value, Prefs& prefs) {
  switch (index) {
    case 0: return read_u32(value, prefs.editor_width);
    case 1: return read_u32(value, prefs.autosave_interval_s);
    case 2: return read_text(value, prefs.slide_separator);
    case 3: return read_u32(value, prefs.reading_wpm);
    case 4: return read_text(value, prefs.date_format);
    case 5: return read_text(value, prefs.datetime_format);
    case 6: return read_bool(value, prefs.auto_close_pairs);
    case 7: return read_text(value, prefs.pdf_author);
    case 8: return read_bool(value, prefs.html_inline_images);
    // The default case serves index 9, the only index left.
    default: return read_optional_text(value, prefs.html_css_path);
  }
}

std::variant<Prefs, std::string> read_object(const json::object& object) {
  Prefs prefs;
  std::array<bool, field_count> given{};
  // Values are checked in the order the page wrote the keys; missing fields afterwards in field order.
  for (const auto& member : object) {
    // Unknown keys are ignored. A repeated key is read each time, so its last valid value stays,
    // but an invalid earlier copy already fails.
    for (std::size_t i = 0; i < field_count; ++i) {
      if (member.key() != field_names[i]) continue;
      if (Reason reason = read_field(i, member.value(), prefs)) return *reason;
      given[i] = true;
    }
  }
  for (std::size_t i = 0; i < field_count; ++i) {
    // For example, an object without "reading_wpm" gives "missing field `reading_wpm`"; a missing
    // html_css_path just stays none.
    if (!given[i] && i != optional_field) return "missing field `" + std::string(field_names[i]) + "`";
  }
  return prefs;
}

std::variant<Prefs, std::string> read_array(const json::array& array) {
  Prefs prefs;
  for (std::size_t i = 0; i < field_count; ++i) {
    // Values are read in order, so a bad value reports its own reason before a short length is
    // noticed. Three valid values give "invalid length 3, expected struct Prefs with 10 elements".
    if (i >= array.size()) {
      return "invalid length " + std::to_string(array.size()) + ", expected struct Prefs with 10 elements";
    }
    if (Reason reason = read_field(i, array[i], prefs)) return *reason;
  }
  // Extra elements are reported only once all ten fields have been read.
  if (array.size() > field_count) {
    return "invalid length " + std::to_string(array.size()) + ", expected fewer elements in array";
  }
  return prefs;
}

}  // namespace

std::variant<Prefs, std::string> read_prefs(const json::value& value) {
  if (value.is_object()) return read_object(value.get_object());
  if (value.is_array()) return read_array(value.get_array());
  return invalid_type_reason(value, "struct Prefs");
}

void apply_prefs(const Prefs& prefs, Config& config) {
  config.editor_width = prefs.editor_width;
  config.autosave_interval_s = prefs.autosave_interval_s;
  config.slide_separator = prefs.slide_separator;
  config.reading_wpm = prefs.reading_wpm;
  config.date_format = prefs.date_format;
  config.datetime_format = prefs.datetime_format;
  config.auto_close_pairs = prefs.auto_close_pairs;
  config.pdf_author = prefs.pdf_author;
  config.html_inline_images = prefs.html_inline_images;
  // A stylesheet path of none and an empty one both clear the setting.
  if (prefs.html_css_path && !prefs.html_css_path->empty()) {
    config.html_css_path = prefs.html_css_path;
  } else {
    config.html_css_path.reset();
  }
}

}  // namespace pennaro
