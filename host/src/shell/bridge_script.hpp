// The page side of the channel: window.pennaroShell with invoke, call and listen.
#pragma once

namespace pennaro {

// Runs at document creation, after the channel library and before the page's module.
extern const char kBridgeScript[];

}  // namespace pennaro
