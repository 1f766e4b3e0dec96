// The ten user preferences that set_prefs receives, read from the page's JSON.
#pragma once

#include "lib/command_args.hpp"
#include "lib/config.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace pennaro {

struct Prefs {
  std::uint32_t editor_width = 0;
  std::uint32_t autosave_interval_s = 0;
  std::string slide_separator;
  std::uint32_t reading_wpm = 0;
  std::string date_format;
  std::string datetime_format;
  bool auto_close_pairs = false;
  std::string pdf_author;
  bool html_inline_images = false;
  std::optional<std::string> html_css_path;

  bool operator==(const Prefs&) const = default;
};

// The record from an object keyed by field name or an array of the ten values in field
// order; otherwise the reason it cannot be read ("missing field `…`", "invalid type: …",
// "invalid value: …", "invalid length …").
std::variant<Prefs, std::string> read_prefs(const boost::json::value& value);

// Copies the preferences into the configuration; an empty stylesheet path means none.
void apply_prefs(const Prefs& prefs, Config& config);

}  // namespace pennaro
