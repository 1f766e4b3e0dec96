// Local images written into the Markdown as data URLs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pennaro {

// The MIME type of an image file by its extension (any case), or none.
std::optional<std::string_view> image_mime_type(std::string_view extension);

// Every "![description](source)" whose source names a readable local image of a
// known type gets "data:<mime>;base64,<bytes>" as its source. Relative paths are
// taken from `image_folder` when there is one. The scan is textual: it knows
// nothing of code, escapes or titles.
std::string inline_images(std::string_view text, const std::optional<std::string>& image_folder);

}  // namespace pennaro
