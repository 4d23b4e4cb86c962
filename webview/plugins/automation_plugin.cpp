// Registered only when a driver runs the program (--automation): tests script the answers of
// the dialogs and of the clipboard and read back what the page asked for. Outside automation
// these commands do not exist.
#include "webview/core/app.h"
#include "webview/plugins/builtin.h"

namespace webview {

std::unique_ptr<Plugin> automation_plugin() {
  std::map<std::string, CommandFn> commands;
  commands["script_dialog"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const auto kind = string_arg(call.args, "kind", error);
    if (!error.empty()) return respond(Reply::error(error));
    if (*kind != "open" && *kind != "save" && *kind != "clipboard" && *kind != "message" &&
        *kind != "confirm") {
      return respond(Reply::error("unknown dialog kind " + *kind));
    }
    const auto answer = call.args.find("answer");
    call.app.scripted().push(*kind, answer == call.args.end() ? nlohmann::json() : *answer);
    respond(Reply::null());
  };
  commands["dialog_requests"] = [](const CommandCall& call, Respond respond) {
    respond(Reply::json(call.app.scripted().requests().dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace)));
  };
  // A drop of files on a window, for tests: no test can drag files onto a window under a
  // virtual display, and the native drop ends in this same delivery.
  commands["drop_files"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const auto label = optional_string_arg(call.args, "label", error);
    if (!error.empty()) return respond(Reply::error(error));
    const auto paths = call.args.find("paths");
    std::vector<std::string> dropped;
    bool valid = paths != call.args.end() && paths->is_array();
    if (valid) {
      for (const auto& path : *paths) {
        if (!path.is_string()) {
          valid = false;
          break;
        }
        dropped.push_back(path.get<std::string>());
      }
    }
    if (!valid) return respond(Reply::error("invalid args `paths`: expected a list of paths"));
    const std::string window = label->empty() ? call.window : *label;
    if (!call.app.has_window(window)) return respond(Reply::error("no window labelled " + window));
    call.app.deliver_file_drop(window, std::move(dropped));
    respond(Reply::null());
  };
  commands["reset"] = [](const CommandCall& call, Respond respond) {
    call.app.scripted().clear();
    respond(Reply::null());
  };
  return std::make_unique<TablePlugin>(std::string(kAutomationPluginName), std::move(commands));
}

}  // namespace webview
