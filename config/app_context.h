// The program's application configuration, handed to the web-view layer at start-up.
#pragma once

#include "webview/core/context.h"

namespace gridlark {

inline constexpr const char* kMainWindowLabel = "main";

// Identity, the main window, the capability, the embedded assets and the window icon. Reads
// nothing from disk: the assets and the icon are compiled into the program.
webview::AppContext build_app_context();

}  // namespace gridlark
