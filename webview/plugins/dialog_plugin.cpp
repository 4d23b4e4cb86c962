// "dialog": the open and save file dialogs, and message/confirm boxes. Its page script
// replaces window.alert and window.confirm with calls of "plugin:dialog|message" and
// "plugin:dialog|confirm"; whether a window may call them is the capabilities' decision.
#include "webview/core/app.h"
#include "webview/core/page_scripts.h"
#include "webview/plugins/builtin.h"

namespace webview {

namespace {

// An absent or null "filters" leaves out untouched. Filters parsed before a malformed item stay in
// out when bad is returned.
Status read_filters(const nlohmann::json& args, std::vector<FileFilter>& out) {
  const auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return Status::ok();
  const Status bad = Status::error("invalid args `filters`: expected [{name, extensions}]");
  if (!it->is_array()) return bad;
  for (const auto& item : *it) {
    if (!item.is_object()) return bad;
    FileFilter filter;
    // name is optional, and a missing or non-string name leaves it empty. For example,
    // {"extensions":["png"]} gives an unnamed filter for png.
    if (const auto name = item.find("name"); name != item.end() && name->is_string()) {
      filter.name = name->get<std::string>();
    }
    const auto extensions = item.find("extensions");
    // extensions must be an array whose elements are all strings. An empty array is accepted.
    if (extensions == item.end() || !extensions->is_array()) return bad;
    for (const auto& ext : *extensions) {
      if (!ext.is_string()) return bad;
      filter.extensions.push_back(ext.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return Status::ok();
}

Status read_request(const nlohmann::json& args, FileDialogRequest& out) {
  std::string error;
  const auto title = optional_string_arg(args, "title", error);
  const auto default_path = optional_string_arg(args, "defaultPath", error);
  if (!error.empty()) return Status::error(error);
  out.title = *title;
  out.default_path = *default_path;
  // An absent or null "multiple" keeps the request's default. Any non-boolean value, such as 1, is
  // an error.
  if (const auto multiple = args.find("multiple"); multiple != args.end() && !multiple->is_null()) {
    if (!multiple->is_boolean()) return Status::error("invalid args `multiple`: expected a bool");
    out.multiple = multiple->get<bool>();
  }
  return read_filters(args, out.filters);
}

// Serializes one path as a JSON string, replacing invalid UTF-8 rather than throwing.
std::string path_json(const std::string& path) {
  return nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class DialogPlugin final : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  std::string init_script() const override { return std::string(dialog_script()); }

  void commands(std::map<std::string, CommandFn>& out) override {
    out["open"] = [](const CommandCall& call, Respond respond) {
      FileDialogRequest request;
      if (Status read = read_request(call.args, request); !read) {
        return respond(Reply::error(read.message()));
      }
      // Under automation, an answer queued under "open" is returned in place of showing a native
      // dialog. When none is queued, the real dialog still opens.
      if (call.app.automation()) {
        if (auto scripted = call.app.scripted().take("open", call.args)) {
          return respond(Reply::json(scripted->dump()));
        }
      }
      // Copied into the callback because request is a local that is gone when the dialog answers.
      const bool multiple = request.multiple;
      call.app.backend().open_file_dialog(
          call.window, request, [respond, multiple](std::optional<std::vector<std::string>> paths) {
            // A cancelled dialog and an empty selection both answer null. A single-selection
            // dialog answers only the first path as a string, and a multiple-selection dialog
            // answers an array.
            if (!paths || paths->empty()) return respond(Reply::null());
            if (!multiple) return respond(Reply::json(path_json(paths->front())));
            respond(Reply::json(nlohmann::json(*paths).dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace)));
          });
    };
    out["save"] = [](const CommandCall& call, Respond respond) {
      FileDialogRequest request;
      if (Status read = read_request(call.args, request); !read) {
        return respond(Reply::error(read.message()));
      }
      // Scripted answers are looked up under "save", a separate queue from "open".
      if (call.app.automation()) {
        if (auto scripted = call.app.scripted().take("save", call.args)) {
          return respond(Reply::json(scripted->dump()));
        }
      }
      call.app.backend().save_file_dialog(call.window, request,
                                          [respond](std::optional<std::string> path) {
                                            // A cancelled save answers null. Otherwise the chosen
                                            // path is answered as a JSON string.
                                            if (!path) return respond(Reply::null());
                                            respond(Reply::json(path_json(*path)));
                                          });
    };
    out["message"] = [](const CommandCall& call, Respond respond) { box(call, respond, false); };
    out["confirm"] = [](const CommandCall& call, Respond respond) { box(call, respond, true); };
  }

 private:
  // with_cancel chooses between a confirm box and a message box. It also names the scripted queue,
  // "confirm" or "message", that automation consults.
  static void box(const CommandCall& call, const Respond& respond, bool with_cancel) {
    std::string error;
    const auto message = optional_string_arg(call.args, "message", error);
    const auto title = optional_string_arg(call.args, "title", error);
    if (!error.empty()) return respond(Reply::error(error));
    const std::string kind = with_cancel ? "confirm" : "message";
    if (call.app.automation()) {
      if (auto scripted = call.app.scripted().take(kind, call.args)) {
        return respond(Reply::json(scripted->dump()));
      }
    }
    call.app.backend().message_dialog(
        call.window, title->empty() ? call.app.context().identity.product_name : *title, *message,
        with_cancel, [respond, with_cancel](bool accepted) {
          // A confirm box answers true or false with what the user chose. A plain message box
          // always answers null.
          respond(with_cancel ? Reply::json(accepted ? "true" : "false") : Reply::null());
        });
  }
};

class ClipboardPlugin final : public Plugin {
 public:
  std::string name() const override { return "clipboard-manager"; }
  void commands(std::map<std::string, CommandFn>& out) override {
    out["read_text"] = [](const CommandCall& call, Respond respond) {
      if (call.app.automation()) {
        // Scripted clipboard contents are queued under "clipboard" and are returned without
        // touching the real clipboard.
        if (auto scripted = call.app.scripted().take("clipboard", call.args)) {
          return respond(Reply::json(scripted->dump()));
        }
      }
      // Asynchronous: the owner of the selection may be this very process, so waiting for the
      // answer inside the loop would block the answer itself.
      call.app.backend().read_clipboard_text([respond](std::optional<std::string> text) {
        // An unavailable clipboard is answered as an empty string, never as an error.
        respond(Reply::json(nlohmann::json(text.value_or(""))
                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
      });
    };
    out["write_text"] = [](const CommandCall& call, Respond respond) {
      std::string error;
      // text is required, and a non-string value is rejected before the clipboard is touched.
      const auto text = string_arg(call.args, "text", error);
      if (!error.empty()) return respond(Reply::error(error));
      call.app.backend().write_clipboard_text(*text);
      respond(Reply::null());
    };
  }
};

}  // namespace

// Each call returns a new, independent plug-in instance.
std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogPlugin>(); }
std::unique_ptr<Plugin> clipboard_plugin() { return std::make_unique<ClipboardPlugin>(); }

}  // namespace webview
