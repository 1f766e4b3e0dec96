// The persisted configuration record and its defaults.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pennaro {

// Field order is the key order of config.json and of the get_config reply.
struct Config {
  std::vector<std::string> recent_files;
  std::vector<std::string> session_files;
  std::string theme = "clair";
  std::uint32_t editor_width = 820;
  std::uint32_t autosave_interval_s = 30;
  std::string slide_separator = "hr";
  std::uint32_t reading_wpm = 200;
  std::string date_format = "YYYY-MM-DD";
  std::string datetime_format = "YYYY-MM-DD HH:mm:ss";
  bool auto_close_pairs = true;
  std::string pdf_author;
  bool html_inline_images = true;
  std::optional<std::string> html_css_path;
  // Document path -> signatures of its collapsed headings; kept sorted by path.
  std::map<std::string, std::vector<std::string>> outline_collapsed;
  std::uint32_t window_w = 0;
  std::uint32_t window_h = 0;
  std::int32_t window_x = 0;
  std::int32_t window_y = 0;

  bool operator==(const Config&) const = default;
};

inline Config default_config() { return Config{}; }

}  // namespace pennaro
