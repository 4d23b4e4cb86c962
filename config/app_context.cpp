#include "config/app_context.h"

#include <string>

#include "webview/core/fatal.h"

// Generated at build time from dist/ and config/icons/ (webview_embed_assets).
webview::AssetTable embedded_assets();
webview::AssetTable embedded_icons();

namespace gridlark {

namespace {

// The window icon, decompressed once; the context refers to these bytes for the life of the
// process.
std::span<const unsigned char> window_icon() {
  static const std::string png = [] {
    const webview::AssetTable icons = embedded_icons();
    std::string bytes;
    const webview::AssetEntry* entry = webview::find_asset(icons, "/icon.png");
    if (entry == nullptr || !webview::decompress_asset(icons, *entry, bytes)) {
      webview::fatal("the window icon is missing from the program");
    }
    return bytes;
  }();
  return {reinterpret_cast<const unsigned char*>(png.data()), png.size()};
}

}  // namespace

webview::AppContext build_app_context() {
  webview::AppContext context;
  // The identifier and the version come from the build, which also names the installed
  // desktop entry after the identifier: the desktop matches the running windows to that entry
  // by this name.
  context.identity = {"Gridlark", GRIDLARK_VERSION, GRIDLARK_APP_ID};

  webview::WindowConfig main;
  main.label = kMainWindowLabel;
  main.url = "index.html";
  main.title = "Gridlark";
  main.width = 800;
  main.height = 600;
  main.min_width = 800;
  main.min_height = 480;
  main.resizable = true;
  main.file_drop = true;
  // The console window has no life of its own: it goes with the main window.
  main.close_ends_app = true;
  context.windows.push_back(main);

  // The framework's commands that the main window may call; the program's own commands are
  // callable from every window and need no entry here. Writing to the clipboard and the
  // message, ask and confirm boxes are deliberately absent.
  context.capabilities.push_back({
      "main-capability",
      {kMainWindowLabel},
      {"core:app:default", "core:event:default", "core:image:default", "core:menu:default",
       "core:path:default", "core:resources:default", "core:tray:default", "core:webview:default",
       "core:window:default", "plugin:window|set_title", "plugin:window|set_focus",
       "plugin:window|close", "plugin:webview|create_webview_window",
       "plugin:clipboard-manager|read_text", "plugin:dialog|open", "plugin:dialog|save"},
  });

  // Script comes only from the program's own assets, so a text from a sheet, a file name or a
  // query result that ever reached the page as markup could not run: no inline script, no
  // event handler attribute, no eval, no plug-in. Styles may stay inline, where the grid, the
  // code editor and React set them; images and fonts come from the assets (the theme's form
  // icons are data addresses, and the build may inline a small font file as one).
  context.content_security_policy =
      "default-src 'self'; script-src 'self'; worker-src 'self'; "
      "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
      "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
      "frame-src 'none'";

  context.assets = embedded_assets();
  context.icon_png = window_icon();
  return context;
}

}  // namespace gridlark
