/*
 * Confirms at setup that the main window exists, then reports success to the layer.
 */
#include "main/setup_hook.h"

#include "common/fatal.h"
#include "config/app_context.h"

namespace gridlark {

webview::Status setup_hook(webview::App& app) {
  require(app.has_window(kMainWindowLabel), "no window labelled \"main\" at setup");
  return webview::Status::ok();
}

}  // namespace gridlark
