// Start-up, the event loop, hand-over to the loop thread, the app:// scheme and automation.
#include "webview/gtk/gtk_backend.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>

#include "webview/gtk/gtk_backend_impl.h"

namespace webview {

std::unique_ptr<Backend> make_gtk_backend() { return std::make_unique<gtk::GtkBackend>(); }

namespace gtk {

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse asset = self->host().on_asset(path != nullptr ? path : "/");

  GBytesPtr bytes(g_bytes_new(asset.body.data(), asset.body.size()));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response =
      adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
  // Without the header entry the page's fetch() sees no content type at all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  for (const auto& [name, value] : asset.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebView* hand_view_to_session(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkBackend*>(data)->automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(self->options().version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  ApplicationInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), self->options().app_name.c_str());
  webkit_application_info_set_version(info.get(), static_cast<guint64>(major),
                                      static_cast<guint64>(minor), static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_view_to_session), self);
}

gboolean run_once(gpointer data) {
  static_cast<GtkBackend*>(data)->host().on_loop_ready();
  return G_SOURCE_REMOVE;
}

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_task(gpointer data) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
}

}  // namespace

GtkBackend::~GtkBackend() {
  // Toplevels still open when the loop ends go with the process; their handlers must not
  // reach a backend that is gone.
  for (auto& window : windows_) {
    if (window->toplevel != nullptr)
      g_signal_handlers_disconnect_by_data(window->toplevel, window.get());
  }
}

Status GtkBackend::start(const BackendOptions& options, BackendHost& host) {
  options_ = options;
  host_ = &host;
  // A desktop finds the program's installed entry and icon by the names of its windows: the
  // program name gives the Wayland application id and the instance part of every X11 class.
  // GTK's argument parsing sets the class part to that name with a capital first letter, so it
  // is set to the very same name between the parsing and the opening of the display, which
  // names the hidden leader window as well as every toplevel.
  if (!options_.app_id.empty()) {
    g_set_prgname(options_.app_id.c_str());
    gtk_parse_args(nullptr, nullptr);
    gdk_set_program_class(options_.app_id.c_str());
  }
  if (!options_.app_name.empty()) g_set_application_name(options_.app_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Status::error("cannot open the display");

  // The web context comes before any other JavaScriptCore object: made later, pages never
  // load.
  context_ = adopt(webkit_web_context_new());
  webkit_web_context_register_uri_scheme(context_.get(), "app", serve_asset, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Secure and CORS-enabled, but not local: local schemes fail the CORS check of module
  // scripts and style sheets that carry the crossorigin attribute.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  if (!options_.icon_png.empty()) {
    auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (loader &&
        gdk_pixbuf_loader_write(loader.get(), options_.icon_png.data(), options_.icon_png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr)) {
      if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
        gtk_window_set_default_icon(icon);  // takes its own reference
      }
    }
  }
  return Status::ok();
}

int GtkBackend::run() {
  g_idle_add(run_once, this);
  running_ = true;
  gtk_main();
  running_ = false;
  return exit_code_;
}

void GtkBackend::quit(int exit_code) {
  exit_code_ = exit_code;
  if (running_) gtk_main_quit();
}

void GtkBackend::post(std::function<void()> task) {
  // WebKit must only be called from the loop thread: calls from elsewhere are silently lost.
  // Always queued, never run in place: g_main_context_invoke would run the task on the
  // calling worker whenever no thread owns the loop's context (before the loop runs or after
  // it ended). Sources of one priority run in the order in which they were added.
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, owned.release(), drop_task);
}

NativeWindow* GtkBackend::find(const std::string& label) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w->label == label; });
  return it == windows_.end() ? nullptr : it->get();
}

NativeWindow* GtkBackend::find(GtkWidget* toplevel) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w->toplevel == toplevel; });
  return it == windows_.end() ? nullptr : it->get();
}

GtkWindow* GtkBackend::parent_of(const std::string& label) {
  NativeWindow* window = find(label);
  return window == nullptr ? nullptr : GTK_WINDOW(window->toplevel);
}

void GtkBackend::forget(NativeWindow* window) {
  const std::string label = window->label;
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](const auto& w) { return w.get() == window; }),
                 windows_.end());
  host_->on_window_closed(label);
}

WebKitWebView* GtkBackend::automation_view() {
  const std::string label = host_->on_automation_view();
  NativeWindow* window = find(label);
  return window == nullptr ? nullptr : window->view;
}

}  // namespace gtk
}  // namespace webview
