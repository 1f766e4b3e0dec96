// The default window icon, drawn in code so that no image file is needed.
#pragma once

#include "app_config/built_in_config.hpp"

namespace pennaro {

// A 32 × 32 RGBA picture: a rounded blue tile with a white pen nib.
WindowIcon draw_window_icon();

}  // namespace pennaro
