// The application context: everything the layer needs to know of a program before it runs,
// built once and never changed (identity, windows, capabilities, assets, icon).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "webview/core/asset_table.h"
#include "webview/core/capability.h"

namespace webview {

struct Identity {
  std::string product_name;
  std::string version;     // "major.minor.patch"
  std::string identifier;  // reverse-domain, e.g. "org.example.Editor"; names the windows
};

struct WindowConfig {
  std::string label;
  std::string url;  // path on the application's scheme, e.g. "index.html" or "/editor/sql"
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  bool resizable = true;
  bool file_drop = true;
  bool visible = true;
  bool focus = true;
  // Closing this window ends the program, every other window with it.
  bool close_ends_app = false;
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;  // created when the event loop starts
  std::vector<Capability> capabilities;
  AssetTable assets;
  std::span<const unsigned char> icon_png;  // the default icon of every window; may be empty
  // Sent with every asset as the Content-Security-Policy header; empty: none.
  std::string content_security_policy;
};

// The address of a window's page on app://localhost: "/editor/sql" stays as it is, a folder's
// page "index.html" opens at the folder ("/"). An address that already names the scheme is
// kept.
std::string app_url(std::string_view page);

}  // namespace webview
