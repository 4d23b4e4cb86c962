// Called once by the layer when the event loop runs and the configured windows exist.
#pragma once

#include "webview/core/app.h"

namespace gridlark {

// Looks up the window "main"; its absence is fatal (the configuration always declares it).
webview::Status setup_hook(webview::App& app);

}  // namespace gridlark
