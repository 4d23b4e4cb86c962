// File dialogs (GtkFileChooserNative, so a portal is used where there is one), message boxes,
// the clipboard and the user's folders. Every dialog runs without a nested loop: its answer
// arrives through the response signal while the loop keeps serving the windows.
#include <filesystem>

#include "webview/gtk/gtk_backend_impl.h"

namespace webview::gtk {

namespace {

// Heap box for a completion function passed as the user data of a "response" connection. The
// connection owns it, and drop_callback frees it when the handler goes away.
template <class Fn>
struct Callback {
  Fn done;
};

// Destroy notifier of the "response" connections. It takes back ownership of the box and deletes
// it, so the box is freed whether or not the dialog ever answered.
template <class Fn>
void drop_callback(gpointer data, GClosure*) {
  std::unique_ptr<Callback<Fn>> owned(static_cast<Callback<Fn>*>(data));
}

// Each FileFilter becomes one named GTK filter with one glob pattern per extension. The entry "*"
// is passed through as a match-all pattern.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* f = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(f, filter.name.c_str());
    for (const auto& ext : filter.extensions) {
      if (ext == "*") {
        gtk_file_filter_add_pattern(f, "*");
        continue;
      }
      // Patterns are case-sensitive; "a.CSV" must match a "csv" filter too.
      std::string pattern = "*.";
      for (char c : ext) {
        // Going through unsigned char keeps bytes above 127 from turning negative before the ASCII
        // checks. Such bytes are not ASCII letters and are copied as they are.
        const auto u = static_cast<unsigned char>(c);
        if (g_ascii_isalpha(static_cast<gchar>(u))) {
          pattern += '[';
          pattern += g_ascii_tolower(static_cast<gchar>(u));
          pattern += g_ascii_toupper(static_cast<gchar>(u));
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(f, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, f);
  }
}

// An empty path is never a folder. With the error_code overload, a missing or unreadable path
// counts as "not a folder" instead of throwing.
bool is_folder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// Accept yields a list of paths, which may be empty. Any other response (Cancel, closing the
// dialog) yields nullopt, so the caller can tell a cancel from an empty choice.
void on_open_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* callback = static_cast<Callback<PathsFn>*>(data);
  std::optional<std::vector<std::string>> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    paths.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it != nullptr; it = it->next) {
      paths->emplace_back(static_cast<const char*>(it->data));
    }
    g_slist_free_full(files, g_free);
  }
  // The function is moved out before the unref because dropping the last reference can finalize
  // the dialog. That runs drop_callback, which deletes `callback`, so done is called only
  // afterwards.
  PathsFn done = std::move(callback->done);
  g_object_unref(dialog);  // the reference taken when it was made; ends the dialog
  if (done) done(std::move(paths));
}

// Same shape as the open response: a cancel, or an accept without a filename, gives nullopt.
void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* callback = static_cast<Callback<TextFn>*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (name) path = std::string(name.get());
  }
  TextFn done = std::move(callback->done);
  g_object_unref(dialog);
  if (done) done(std::move(path));
}

// Only the OK button gives true; Cancel, Escape or closing the box give false. Destroying the
// widget frees the callback box, hence the move before it.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* callback = static_cast<Callback<BoolFn>*>(data);
  BoolFn done = std::move(callback->done);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (done) done(response == GTK_RESPONSE_OK);
}

// Owns the function released by read_clipboard_text and deletes it after this single call. A null
// text, such as a clipboard holding no text, reaches the caller as nullopt.
void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<TextFn> done(static_cast<TextFn*>(data));
  if (text == nullptr) {
    (*done)(std::nullopt);
  } else {
    (*done)(std::string(text));
  }
}

}  // namespace

// The dialog is modal over the window named by `parent`, or has no parent when parent_of finds no
// such window. A default path naming a folder opens that folder; any other non-empty path is
// preselected as a file. The dialog's reference is released in on_open_response.
void GtkBackend::open_file_dialog(const std::string& parent, const FileDialogRequest& request,
                                  PathsFn done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.empty() ? "Open" : request.title.c_str(), parent_of(parent),
      GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
  add_filters(chooser, request.filters);
  if (is_folder(request.default_path)) {
    gtk_file_chooser_set_current_folder(chooser, request.default_path.c_str());
  } else if (!request.default_path.empty()) {
    gtk_file_chooser_set_filename(chooser, request.default_path.c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto callback = std::make_unique<Callback<PathsFn>>(Callback<PathsFn>{std::move(done)});
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_open_response), callback.release(),
                        drop_callback<PathsFn>, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// A default path is split into folder and name. For example, "/home/u/report.txt" with an existing
// "/home/u" opens that folder and proposes "report.txt". When the parent is not a folder, only the
// name is proposed.
void GtkBackend::save_file_dialog(const std::string& parent, const FileDialogRequest& request,
                                  TextFn done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.empty() ? "Save" : request.title.c_str(), parent_of(parent),
      GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, request.filters);
  const std::filesystem::path target(request.default_path);
  if (is_folder(request.default_path)) {
    gtk_file_chooser_set_current_folder(chooser, request.default_path.c_str());
  } else if (!request.default_path.empty()) {
    if (target.has_parent_path() && is_folder(target.parent_path().string())) {
      gtk_file_chooser_set_current_folder(chooser, target.parent_path().c_str());
    }
    gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto callback = std::make_unique<Callback<TextFn>>(Callback<TextFn>{std::move(done)});
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_save_response), callback.release(),
                        drop_callback<TextFn>, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// with_cancel picks a question box with OK and Cancel; otherwise it is an info box with OK alone.
// The "%s" format shows percent signs in the message literally.
void GtkBackend::message_dialog(const std::string& parent, const std::string& title,
                                const std::string& message, bool with_cancel, BoolFn done) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_of(parent), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      with_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      with_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  auto callback = std::make_unique<Callback<BoolFn>>(Callback<BoolFn>{std::move(done)});
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), callback.release(),
                        drop_callback<BoolFn>, GConnectFlags{});
  gtk_widget_show_all(dialog);
}

// The text arrives later through the loop. Ownership of the released function passes to
// on_clipboard_text.
void GtkBackend::read_clipboard_text(TextFn done) {
  auto owned = std::make_unique<TextFn>(std::move(done));
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_clipboard_text,
                             owned.release());
}

void GtkBackend::write_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                         static_cast<gint>(text.size()));
}

// Empty when GLib knows no documents folder; home_dir below follows the same rule.
std::string GtkBackend::documents_dir() {
  const gchar* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  return dir == nullptr ? std::string() : std::string(dir);
}

std::string GtkBackend::home_dir() {
  const gchar* dir = g_get_home_dir();
  return dir == nullptr ? std::string() : std::string(dir);
}

}  // namespace webview::gtk
