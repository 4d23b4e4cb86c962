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
  commands["reset"] = [](const CommandCall& call, Respond respond) {
    call.app.scripted().clear();
    respond(Reply::null());
  };
  return std::make_unique<TablePlugin>(std::string(kAutomationPluginName), std::move(commands));
}

}  // namespace webview
