/*
 * Builds the standalone HTML page: a fixed stylesheet for when the user chose none, and a function
 * that wraps an already rendered body in a doctype, a head holding the title and the stylesheet,
 * and a body element. The two functions share nothing; callers pass builtin_stylesheet() or their
 * own text to html_page.
 */
#include "html_export/page_frame.hpp"

#include "html_export/escape_html.hpp"

namespace pennaro {

std::string_view builtin_stylesheet() {
  // A static constexpr view of a string literal, so the returned view stays valid for the whole
  // program and no copy is made per call.
  static constexpr std::string_view kStylesheet =
      "\n"
      "body { font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif;\n"
      "       max-width: 820px; margin: 2em auto; padding: 0 1em; line-height: 1.6;\n"
      "       color: #222; background: #fafafa; }\n"
      "h1, h2, h3, h4, h5, h6 { font-weight: 700; line-height: 1.25; margin-top: 1.5em; }\n"
      "h1 { border-bottom: 1px solid #ddd; padding-bottom: 0.3em; }\n"
      "h2 { border-bottom: 1px solid #eee; padding-bottom: 0.2em; }\n"
      "code { background: #eee; padding: 0.1em 0.35em; border-radius: 3px;\n"
      "       font-family: 'Consolas', 'Monaco', monospace; font-size: 0.9em; }\n"
      "pre { background: #f4f4f4; padding: 1em; border-radius: 4px; overflow-x: auto;\n"
      "      width: fit-content; max-width: 100%; }\n"
      "pre code { background: transparent; padding: 0; }\n"
      "blockquote { border-left: 3px solid #888; padding-left: 1em;\n"
      "             color: #555; margin-left: 0; }\n"
      "table { border-collapse: collapse; width: 100%; margin: 1em 0; }\n"
      "th, td { border: 1px solid #ccc; padding: 0.5em 0.8em; text-align: left; }\n"
      "th { background: #f0f0f0; }\n"
      "img { max-width: 100%; height: auto; }\n"
      "a { color: #1864a7; }\n"
      "sup { font-size: 0.75em; vertical-align: super; }\n"
      "sub { font-size: 0.75em; vertical-align: sub; }\n";
  return kStylesheet;
}

std::string html_page(std::string_view title, std::string_view stylesheet, std::string_view body) {
  std::string page;
  // The 256 extra bytes cover the fixed markup around the three parts; the title is not counted,
  // so a long title may make the string grow once more.
  page.reserve(body.size() + stylesheet.size() + 256);
  page.append(
      "<!DOCTYPE html>\n"
      "<html lang=\"fr\"><head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>");
  // Only the title is escaped: the stylesheet and the body are appended as given, so the body must
  // already be HTML.
  append_escaped_html(page, title);
  page.append("</title>\n<style>").append(stylesheet).append("</style>\n</head><body>\n");
  page.append(body).append("\n</body></html>\n");
  return page;
}

}  // namespace pennaro
