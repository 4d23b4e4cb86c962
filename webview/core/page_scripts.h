// Scripts of the layer that run in every page (the sources live in webview/page/ and are
// compiled in at build time).
#pragma once

#include <string_view>

namespace webview {

// The page runtime: window.__wv with invoke, listen and the event entry point.
std::string_view ipc_script();
// The dialog plug-in's replacements of window.alert and window.confirm.
std::string_view dialog_script();

}  // namespace webview
