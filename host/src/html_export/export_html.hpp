// The HTML export: one standalone page from the document's Markdown.
#pragma once

#include <optional>
#include <string>

namespace pennaro {

// Writes the page to `path`. `current` is the open document's path (its folder
// resolves relative images); `css_path`, when neither none nor empty, names a
// stylesheet that replaces the built-in one (the built-in one is kept silently
// when the file cannot be read as UTF-8). Returns the error text of a failed write.
std::optional<std::string> export_html(const std::string& path, const std::string& markdown,
                                       const std::optional<std::string>& current, bool inline_images_wanted,
                                       const std::optional<std::string>& css_path);

// The page for `markdown`, everything but the write.
std::string render_export_page(const std::string& path, const std::string& markdown,
                               const std::optional<std::string>& current, bool inline_images_wanted,
                               const std::optional<std::string>& css_path);

}  // namespace pennaro
