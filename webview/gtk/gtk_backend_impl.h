// The WebKitGTK backend's state, shared by its source files: one web context for every
// window (it carries the app:// scheme and the automation switch), and per window a GTK
// toplevel holding one web view with its own user content manager, which tells the backend
// which window a page's message comes from.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "webview/core/backend.h"
#include "webview/gtk/gobject_ptr.h"

namespace webview::gtk {

class GtkBackend;

struct NativeWindow {
  GtkBackend* owner = nullptr;
  std::string label;
  GtkWidget* toplevel = nullptr;  // owned by GTK's list of toplevels until destroyed
  WebKitWebView* view = nullptr;  // owned by the toplevel
  GObjectPtr<WebKitUserContentManager> content;
  bool file_drop = false;
  // Paths of the drag in progress: GTK hands the data over at the first motion, the drop
  // comes later.
  std::vector<std::string> drag_paths;
};

class GtkBackend final : public Backend {
 public:
  GtkBackend() = default;
  ~GtkBackend() override;

  Status start(const BackendOptions& options, BackendHost& host) override;
  int run() override;
  void quit(int exit_code) override;
  void post(std::function<void()> task) override;

  Status open_window(const WindowSpec& spec) override;
  void close_window(const std::string& label) override;
  void set_title(const std::string& label, const std::string& title) override;
  void focus(const std::string& label) override;
  void deliver_event(const std::string& label, const std::string& event,
                     const std::string& payload_json) override;

  void open_file_dialog(const std::string& parent, const FileDialogRequest& request,
                        PathsFn done) override;
  void save_file_dialog(const std::string& parent, const FileDialogRequest& request,
                        TextFn done) override;
  void message_dialog(const std::string& parent, const std::string& title,
                      const std::string& message, bool with_cancel, BoolFn done) override;
  void read_clipboard_text(TextFn done) override;
  void write_clipboard_text(const std::string& text) override;
  std::string documents_dir() override;
  std::string home_dir() override;

  // Called from the signal handlers.
  BackendHost& host() { return *host_; }
  NativeWindow* find(const std::string& label);
  NativeWindow* find(GtkWidget* toplevel);
  GtkWindow* parent_of(const std::string& label);
  void forget(NativeWindow* window);
  const BackendOptions& options() const { return options_; }
  WebKitWebView* automation_view();

 private:
  BackendHost* host_ = nullptr;
  BackendOptions options_;
  GObjectPtr<WebKitWebContext> context_;
  std::vector<std::unique_ptr<NativeWindow>> windows_;
  int exit_code_ = 0;
  bool running_ = false;
};

}  // namespace webview::gtk
