// The shell's two plugins: native dialogs (area "dialog") and the link opener (area "shell").
#pragma once

#include "shell/shell_types.hpp"

namespace pennaro {

// File-open and file-save dialogs and message boxes; replaces the page's alert and confirm.
Plugin dialog_plugin();

// Opens web, mail and telephone addresses with the system's programs.
Plugin link_opener_plugin();

// Hands a target to the system when it passes the open pattern; the refusal text otherwise.
CommandReply open_with_system(std::string_view target);

}  // namespace pennaro
