#include "html_export/inline_images.hpp"

#include "html_export/base64.hpp"
#include "parser/export_paths.hpp"
#include "platform/bounded_read.hpp"

#include <array>
#include <utility>

namespace pennaro {
namespace {

// Larger files are left as links: the page would be too heavy for a browser to open.
constexpr std::size_t kInlinedImageMaxBytes = 536870912;

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kMimeTypes{{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"bmp", "image/bmp"},
}};

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The data URL for `source`, or none when it is remote, already data, or no readable known image.
std::optional<std::string> data_url(std::string_view source, const std::optional<std::string>& image_folder) {
  if (source.starts_with("http://") || source.starts_with("https://") || source.starts_with("data:")) {
    return std::nullopt;
  }
  // A target holding blanks is written between "<" and ">".
  if (source.size() >= 2 && source.front() == '<' && source.back() == '>') source = source.substr(1, source.size() - 2);
  std::string_view file = source.starts_with("file://") ? source.substr(7) : source;
  std::string path = image_folder && !is_absolute_path(file) ? join_path(*image_folder, file) : std::string(file);

  std::optional<std::string_view> extension = path_extension(path);
  std::optional<std::string_view> mime = extension ? image_mime_type(*extension) : std::nullopt;
  if (!mime) return std::nullopt;
  // Only a regular file, and not past the limit: a name may point at a device or a pipe.
  std::optional<std::vector<std::uint8_t>> bytes = read_regular_file(path, kInlinedImageMaxBytes);
  if (!bytes) return std::nullopt;
  std::string encoded = base64_encode({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
  std::string url;
  url.reserve(5 + mime->size() + 8 + encoded.size());
  url.append("data:").append(*mime).append(";base64,").append(encoded);
  return url;
}

}  // namespace

std::optional<std::string_view> image_mime_type(std::string_view extension) {
  std::string lower = ascii_lower(extension);
  for (const auto& [known, mime] : kMimeTypes) {
    if (lower == known) return mime;
  }
  return std::nullopt;
}

namespace {

// The first `c` at or after `from`, for queries that never go backwards: each byte is looked at once,
// so a text full of unclosed "![" costs no more than its length.
class ForwardFinder {
 public:
  ForwardFinder(std::string_view text, char c) : text_(text), c_(c) {}
  std::size_t find(std::size_t from) {
    if (found_ == std::string_view::npos && searched_) return found_;
    if (!searched_ || found_ < from) {
      found_ = text_.find(c_, from);
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view text_;
  char c_;
  std::size_t found_ = std::string_view::npos;
  bool searched_ = false;
};

}  // namespace

std::string inline_images(std::string_view text, const std::optional<std::string>& image_folder) {
  std::string out;
  out.reserve(text.size());
  ForwardFinder next_bracket(text, ']');
  ForwardFinder next_parenthesis(text, ')');
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t bang = text.find("![", at);
    if (bang == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, bang - at));
    std::size_t description_end = next_bracket.find(bang + 2);
    bool has_source = description_end != std::string_view::npos && description_end + 1 < text.size() &&
                      text[description_end + 1] == '(';
    std::size_t source_end = has_source ? next_parenthesis.find(description_end + 2) : std::string_view::npos;
    if (source_end == std::string_view::npos) {
      out += '!';
      at = bang + 1;
      continue;
    }
    std::string_view description = text.substr(bang + 2, description_end - bang - 2);
    std::string_view source = text.substr(description_end + 2, source_end - description_end - 2);
    std::optional<std::string> inlined = data_url(source, image_folder);
    out.append("![").append(description).append("](");
    out.append(inlined ? std::string_view(*inlined) : source);
    out += ')';
    at = source_end + 1;
  }
  return out;
}

}  // namespace pennaro
