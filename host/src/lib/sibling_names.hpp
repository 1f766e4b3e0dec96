// Picking Markdown documents out of a folder listing and ordering them for completion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennaro {

// The stem of an entry whose extension is "md" in any ASCII case, else none. The extension
// follows the last "." unless that dot starts the name (".md" has none); a name that is not
// valid UTF-8 gives none.
std::optional<std::string> markdown_stem(std::string_view entry_name);

// Sorted stably by full Unicode lower-case forms compared by code point, then every stem
// equal to the one just before it removed.
void order_sibling_stems(std::vector<std::string>& stems);

}  // namespace pennaro
