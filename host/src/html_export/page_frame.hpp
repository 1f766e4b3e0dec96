// The standalone page around the rendered document.
#pragma once

#include <string>
#include <string_view>

namespace pennaro {

// The stylesheet written into the page when the user chose none (1,160 bytes).
std::string_view builtin_stylesheet();

// The nine-line page: doctype, head with the escaped title and the stylesheet, the body.
std::string html_page(std::string_view title, std::string_view stylesheet, std::string_view body);

}  // namespace pennaro
