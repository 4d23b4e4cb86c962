// The seam between the portable layer (App, plug-ins, routing, capabilities) and one
// platform's windows and web views. Today's backend is WebKitGTK (webview/gtk); another
// platform provides these same operations and nothing else changes.
//
// Threads: every operation but post() runs on the event-loop thread, and the backend calls
// its host only there.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webview/core/status.h"

namespace webview {

struct WindowSpec {
  std::string label;
  std::string url;  // absolute app:// address
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool file_drop = true;
  bool visible = true;
  bool focus = true;
  std::string init_script;  // runs in every page of the window before the page's scripts
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path;  // a folder, or for saving a file name with or without folder
  bool multiple = false;
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // sent besides the content type
};

struct BackendOptions {
  std::string app_name;
  std::string version;
  // The program's reverse-domain identifier: the window system's name for its windows (the
  // X11 class, the Wayland application id), which desktops match to the installed entry of
  // the same name to show its icon. Empty: the platform's default.
  std::string app_id;
  bool automation = false;
  std::span<const unsigned char> icon_png;
};

// Sends the channel's reply text to the page; callable once.
using ReplyFn = std::function<void(std::string envelope)>;
// nullopt: the user cancelled.
using PathsFn = std::function<void(std::optional<std::vector<std::string>>)>;
using TextFn = std::function<void(std::optional<std::string>)>;
using BoolFn = std::function<void(bool)>;

// What the backend reports to the layer.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  virtual void on_loop_ready() = 0;
  virtual void on_message(const std::string& window, std::string text, ReplyFn reply) = 0;
  virtual AssetResponse on_asset(std::string_view path) = 0;
  virtual void on_file_drop(const std::string& window, std::vector<std::string> paths) = 0;
  virtual void on_window_closed(const std::string& window) = 0;
  // The user or the window system asks to close the window (its close button, the window
  // manager). true: close it now; false: keep it (its page was told and decides).
  virtual bool on_close_requested(const std::string& window) = 0;
  // Automation: a driver session wants its web view; answers the label of the window whose
  // view it gets (created then, if need be), or "" when there is none.
  virtual std::string on_automation_view() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Status start(const BackendOptions& options, BackendHost& host) = 0;
  // Runs the event loop until quit(); calls host.on_loop_ready() once it runs.
  virtual int run() = 0;
  virtual void quit(int exit_code) = 0;
  // Runs `task` on the event-loop thread; callable from any thread. Tasks run in the order in
  // which they were posted.
  virtual void post(std::function<void()> task) = 0;

  virtual Status open_window(const WindowSpec& spec) = 0;
  virtual void close_window(const std::string& label) = 0;
  virtual void set_title(const std::string& label, const std::string& title) = 0;
  virtual void focus(const std::string& label) = 0;
  virtual void deliver_event(const std::string& label, const std::string& event,
                             const std::string& payload_json) = 0;

  virtual void open_file_dialog(const std::string& parent, const FileDialogRequest& request,
                                PathsFn done) = 0;
  virtual void save_file_dialog(const std::string& parent, const FileDialogRequest& request,
                                TextFn done) = 0;
  virtual void message_dialog(const std::string& parent, const std::string& title,
                              const std::string& message, bool with_cancel, BoolFn done) = 0;
  virtual void read_clipboard_text(TextFn done) = 0;
  virtual void write_clipboard_text(const std::string& text) = 0;
  // The user's documents folder, or "" when the system names none.
  virtual std::string documents_dir() = 0;
  virtual std::string home_dir() = 0;
};

}  // namespace webview
