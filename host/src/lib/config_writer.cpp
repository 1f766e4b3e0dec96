/*
 * Writes a Config as JSON text, either in the indented file layout or in the compact reply layout.
 * Each member's key is written once, in the same order as the reader's field table. ConfigWriter
 * appends to one string: each member writes its own comma and key, level_ sets the indentation of
 * each new line, and empty lists and maps are written as [] and {} on the key's line. Each public
 * function makes a fresh writer for its one call.
 */
#include "lib/config_text.hpp"

#include "lib/json_text.hpp"

namespace pennaro {

namespace {

class ConfigWriter {
 public:
  explicit ConfigWriter(bool indented) : indented_(indented) {}

  std::string write(const Config& c) {
    out_.clear();
    out_.push_back('{');
    ++level_;
    text_list("recent_files", c.recent_files);
    text_list("session_files", c.session_files);
    text("theme", c.theme);
    number("editor_width", c.editor_width);
    number("autosave_interval_s", c.autosave_interval_s);
    text("slide_separator", c.slide_separator);
    number("reading_wpm", c.reading_wpm);
    text("date_format", c.date_format);
    text("datetime_format", c.datetime_format);
    boolean("auto_close_pairs", c.auto_close_pairs);
    text("pdf_author", c.pdf_author);
    boolean("html_inline_images", c.html_inline_images);
    key("html_css_path");
    if (c.html_css_path) {
      append_json_string(out_, *c.html_css_path);
    } else {
      out_ += "null";
    }
    outline("outline_collapsed", c.outline_collapsed);
    number("window_w", c.window_w);
    number("window_h", c.window_h);
    number("window_x", c.window_x);
    number("window_y", c.window_y);
    --level_;
    new_line();
    out_ += '}';
    return std::move(out_);
  }

 private:
  // At level 2 a new line starts with four spaces; compact text gets neither a break nor spaces.
  void new_line() {
    if (!indented_) return;
    out_ += '\n';
    out_.append(2 * static_cast<std::size_t>(level_), ' ');
  }

  // A member of the current object: the comma that ends the previous one, then its key.
  void member(std::string_view name, bool& first) {
    // first is first_field_ for the top object and a local flag inside the outline map, so each
    // object's first member has no comma before it.
    if (!first) out_ += ',';
    first = false;
    new_line();
    append_json_string(out_, name);
    out_ += indented_ ? ": " : ":";
  }

  void key(std::string_view name) { member(name, first_field_); }

  void text(std::string_view name, const std::string& value) {
    key(name);
    append_json_string(out_, value);
  }

  void boolean(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
  }

  template <typename Int>
  void number(std::string_view name, Int value) {
    key(name);
    // to_string writes a window_x of -8 as -8, which the reader takes back as an i32.
    out_ += std::to_string(value);
  }

  void text_list(std::string_view name, const std::vector<std::string>& values) {
    key(name);
    array(values);
  }

  void array(const std::vector<std::string>& values) {
    if (values.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    ++level_;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i != 0) out_ += ',';
      new_line();
      append_json_string(out_, values[i]);
    }
    --level_;
    new_line();
    out_ += ']';
  }

  void outline(std::string_view name, const std::map<std::string, std::vector<std::string>>& entries) {
    key(name);
    if (entries.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    ++level_;
    bool first = true;
    // The map iterates in path order, so the paths come out sorted.
    for (const auto& [path, headings] : entries) {
      member(path, first);
      array(headings);
    }
    --level_;
    new_line();
    out_ += '}';
  }

  bool indented_;
  int level_ = 0;
  bool first_field_ = true;
  std::string out_;
};

}  // namespace

std::string config_file_text(const Config& config) { return ConfigWriter(true).write(config); }

std::string config_compact_text(const Config& config) { return ConfigWriter(false).write(config); }

}  // namespace pennaro
