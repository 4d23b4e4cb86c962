// Windows and their web views: the command channel, events into the page, file drops and
// the navigation guard.
#include <algorithm>

#include "webview/core/navigation.h"
#include "webview/gtk/gtk_backend_impl.h"

namespace webview::gtk {

namespace {

// Name of the script message handler the page posts to. It must match the signal detail
// "::wvInvoke" connected in open_window.
constexpr const char* kChannelName = "wvInvoke";

// One page call waiting for its answer. A handler that never answers would leave the page's
// promise pending forever; the last holder of the call rejects it instead.
class PendingReply {
 public:
  // Takes its own references on the reply and the JS context, because both must outlive the signal
  // handler when the answer comes later.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (!answered_) {
      webkit_script_message_reply_return_error_message(reply_.get(), "the call was not answered");
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Only the first answer reaches the page; later ones are dropped, and a call answered here is no
  // longer rejected by the destructor.
  void answer(const std::string& envelope) {
    if (answered_) return;
    answered_ = true;
    // A string, parsed by the page: a structured value built here is many times slower for
    // large answers.
    GBytesPtr bytes(g_bytes_new(envelope.data(), envelope.size()));
    auto value = adopt(jsc_value_new_string_from_bytes(context_.get(), bytes.get()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  ScriptReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

// The shared PendingReply is copied into the host's response function, so the reply lives as long
// as any copy of that function does. Returning TRUE tells WebKit the message is handled and its
// reply will be used.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<NativeWindow*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // A non-string message is answered at once with an error envelope and never reaches the host.
  if (!jsc_value_is_string(value)) {
    pending->answer("{\"err\":\"malformed request: not a string\"}");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  // The handler may answer later (dialogs): it keeps `pending` alive until then.
  window->owner->host().on_message(window->label, text ? std::string(text.get()) : std::string(),
                                   [pending](std::string envelope) { pending->answer(envelope); });
  return TRUE;
}

// FALSE leaves the decision to WebKit's default, which lets the load proceed, while ignore plus
// TRUE blocks it. Decisions other than navigation and new-window actions pass untouched.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Pages open no windows of their own (windows come from the window commands), and a page
  // never leaves the application's scheme, e.g. for a file dropped on it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
      !navigation_allowed(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Converts the dropped URI list to local paths, skipping URIs that g_filename_from_uri rejects.
// The stored set is replaced only when at least one path resulted.
void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                  gpointer user) {
  auto* window = static_cast<NativeWindow*>(user);
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return;
  std::vector<std::string> paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  g_strfreev(uris);
  if (!paths.empty()) window->drag_paths = std::move(paths);
}

// Taking the paths and clearing the vector delivers each drag at most once. Returning FALSE leaves
// the view's own drop handling running; a navigation to the dropped file is then refused by
// on_decide_policy.
gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer user) {
  auto* window = static_cast<NativeWindow*>(user);
  if (!window->drag_paths.empty()) {
    std::vector<std::string> paths = std::move(window->drag_paths);
    window->drag_paths.clear();
    window->owner->host().on_file_drop(window->label, std::move(paths));
  }
  return FALSE;
}

// The page's own close request takes the same path as close_window: the toplevel is destroyed
// without asking on_close_requested.
void on_view_close(WebKitWebView*, gpointer user) {
  auto* window = static_cast<NativeWindow*>(user);
  window->owner->close_window(window->label);
}

// The title bar's close button and the window manager's close request: the layer decides
// whether the window goes now or its page is asked first.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer user) {
  auto* window = static_cast<NativeWindow*>(user);
  // GTK destroys the window when this returns FALSE; TRUE keeps it open for the page to be asked.
  return window->owner->host().on_close_requested(window->label) ? FALSE : TRUE;
}

// Every handler that carries this window as data is disconnected before forget() deletes the
// record, so no later signal from the content manager, view or toplevel reaches freed memory. The
// owner is read first because `window` is freed inside forget().
void on_toplevel_destroyed(GtkWidget* toplevel, gpointer user) {
  auto* window = static_cast<NativeWindow*>(user);
  GtkBackend* owner = window->owner;
  g_signal_handlers_disconnect_by_data(window->content.get(), window);
  if (window->view != nullptr) g_signal_handlers_disconnect_by_data(window->view, window);
  g_signal_handlers_disconnect_by_data(toplevel, window);
  window->toplevel = nullptr;
  window->view = nullptr;
  owner->forget(window);  // `window` is gone after this
}

}  // namespace

// Labels are unique: a duplicate label returns an error and creates nothing. An early error return
// drops the unique_ptr, and with it the content manager made so far.
Status GtkBackend::open_window(const WindowSpec& spec) {
  if (find(spec.label) != nullptr) return Status::error("window " + spec.label + " exists");
  auto window = std::make_unique<NativeWindow>();
  window->owner = this;
  window->label = spec.label;
  window->file_drop = spec.file_drop;

  window->content = adopt(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          window->content.get(), kChannelName, nullptr)) {
    return Status::error("cannot register the command channel");
  }
  g_signal_connect(window->content.get(), "script-message-with-reply-received::wvInvoke",
                   G_CALLBACK(on_page_message), window.get());
  // Injected into the top frame at document start, so it runs before the page's own scripts on
  // every load.
  UserScriptPtr script(
      webkit_user_script_new(spec.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(window->content.get(), script.get());

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", window->content.get(),
                                            "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  window->view = WEBKIT_WEB_VIEW(view);
  WebKitSettings* settings = webkit_web_view_get_settings(window->view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), window.get());
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), window.get());
  if (spec.file_drop) {
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), window.get());
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), window.get());
  }

  GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->toplevel = toplevel;
  gtk_window_set_title(GTK_WINDOW(toplevel), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(toplevel), spec.width, spec.height);
  // Zero for both means no minimum, and then no hints are set.
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = spec.min_width;
    hints.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(toplevel), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(toplevel), spec.resizable ? TRUE : FALSE);
  gtk_container_add(GTK_CONTAINER(toplevel), view);
  g_signal_connect(toplevel, "destroy", G_CALLBACK(on_toplevel_destroyed), window.get());
  g_signal_connect(toplevel, "delete-event", G_CALLBACK(on_delete_event), window.get());

  webkit_web_view_load_uri(window->view, spec.url.c_str());
  // Kept because `window` is moved into windows_ on the next line.
  NativeWindow* raw = window.get();
  windows_.push_back(std::move(window));
  if (spec.visible) gtk_widget_show_all(toplevel);
  if (spec.visible && spec.focus) gtk_window_present(GTK_WINDOW(raw->toplevel));
  return Status::ok();
}

// Destroying the toplevel directly skips delete-event, so the page is not asked. The destroy
// handler then removes the record and tells the host; unknown or already closed labels are
// ignored.
void GtkBackend::close_window(const std::string& label) {
  if (NativeWindow* window = find(label); window != nullptr && window->toplevel != nullptr) {
    gtk_widget_destroy(window->toplevel);
  }
}

void GtkBackend::set_title(const std::string& label, const std::string& title) {
  if (NativeWindow* window = find(label); window != nullptr && window->toplevel != nullptr) {
    gtk_window_set_title(GTK_WINDOW(window->toplevel), title.c_str());
  }
}

void GtkBackend::focus(const std::string& label) {
  if (NativeWindow* window = find(label); window != nullptr && window->toplevel != nullptr) {
    gtk_window_present(GTK_WINDOW(window->toplevel));
  }
}

// Unknown or closed windows are ignored. The call sends no completion callback, and the script
// does nothing while window.__wv is not yet defined.
void GtkBackend::deliver_event(const std::string& label, const std::string& event,
                               const std::string& payload_json) {
  NativeWindow* window = find(label);
  if (window == nullptr || window->view == nullptr) return;
  // GVariant strings must be UTF-8; a payload with broken bytes is mended, not dropped.
  GCharPtr payload(
      g_utf8_make_valid(payload_json.data(), static_cast<gssize>(payload_json.size())));
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.get()));
  // Passing the payload as an argument is about three times faster than pasting a large JSON
  // literal into a script.
  webkit_web_view_call_async_javascript_function(
      window->view, "if (window.__wv) window.__wv.__emit(event, payload);", -1,
      g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace webview::gtk
