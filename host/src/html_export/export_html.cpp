/*
 * Builds the HTML export. The Markdown goes through the pre-pass, then optionally has its images
 * inlined, then is parsed into body HTML. That body is framed with a title and a stylesheet. The
 * write is separate, so render_export_page can produce the page without touching the output file.
 */
#include "html_export/export_html.hpp"

#include "html_export/export_files.hpp"
#include "html_export/html_pre_pass.hpp"
#include "html_export/inline_images.hpp"
#include "html_export/page_frame.hpp"
#include "parser/export_parser.hpp"
#include "parser/export_paths.hpp"
#include "platform/file_system.hpp"
#include "platform/utf8.hpp"

namespace pennaro {
namespace {

// The open document's folder, used to resolve relative images. It is none when there is no
// document, or when its path has no parent or an empty parent.
std::optional<std::string> image_folder_of(const std::optional<std::string>& current) {
  if (!current) return std::nullopt;
  std::optional<std::string_view> parent = path_parent(*current);
  if (!parent || parent->empty()) return std::nullopt;
  return std::string(*parent);
}

// A custom stylesheet is used only if it was read without error and is valid UTF-8. Any failure
// silently falls back to the built-in sheet.
std::string stylesheet_for(const std::optional<std::string>& css_path) {
  if (css_path && !css_path->empty()) {
    FileContent css = read_whole_file(*css_path);
    if (css.error == 0 && is_valid_utf8(css.bytes)) return std::move(css.bytes);
  }
  return std::string(builtin_stylesheet());
}

}  // namespace

std::string render_export_page(const std::string& path, const std::string& markdown,
                               const std::optional<std::string>& current, bool inline_images_wanted,
                               const std::optional<std::string>& css_path) {
  std::optional<std::string> image_folder = image_folder_of(current);
  // The pre-pass runs on the raw Markdown before images are inlined. That way it never rewrites
  // image data inserted by the inlining step.
  std::string text = HtmlPrePass(markdown);
  if (inline_images_wanted) text = inline_images(text, image_folder);
  std::string title = export_title(path);
  std::string body = export_parser(text).render_html();
  return html_page(title, stylesheet_for(css_path), body);
}

std::optional<std::string> export_html(const std::string& path, const std::string& markdown,
                                       const std::optional<std::string>& current, bool inline_images_wanted,
                                       const std::optional<std::string>& css_path) {
  return write_whole_file(path, render_export_page(path, markdown, current, inline_images_wanted, css_path));
}

}  // namespace pennaro
