// app, window, webview, event and path: what pages ask of the layer itself.
#include <algorithm>
#include <cstdint>

#include "webview/core/app.h"
#include "webview/plugins/builtin.h"

namespace webview {

namespace {

// Pages address windows by label; an absent label means the calling window.
std::string target_window(const CommandCall& call, std::string& error) {
  // An absent or empty label falls back to call.window, the window that sent the call. If the
  // lookup yields no value, an empty label comes back, and callers check error before they use it.
  auto label = optional_string_arg(call.args, "label", error);
  if (!label) return {};
  return label->empty() ? call.window : *label;
}

std::unique_ptr<Plugin> app_commands() {
  std::map<std::string, CommandFn> commands;
  commands["version"] = [](const CommandCall& call, Respond respond) {
    // The version is wrapped in nlohmann::json so that dump() emits a quoted, escaped JSON string
    // and not bare text.
    respond(Reply::json(nlohmann::json(call.app.context().identity.version).dump()));
  };
  commands["name"] = [](const CommandCall& call, Respond respond) {
    respond(Reply::json(nlohmann::json(call.app.context().identity.product_name).dump()));
  };
  return std::make_unique<TablePlugin>("app", std::move(commands));
}

std::unique_ptr<Plugin> window_commands() {
  std::map<std::string, CommandFn> commands;
  // Both arguments are read before error is tested, so a single check covers a bad label and a
  // missing title alike. The window's existence is checked only after that.
  commands["set_title"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const std::string label = target_window(call, error);
    const auto title = string_arg(call.args, "title", error);
    if (!error.empty()) return respond(Reply::error(error));
    if (!call.app.has_window(label)) return respond(Reply::error("no window labelled " + label));
    call.app.set_window_title(label, *title);
    respond(Reply::null());
  };
  // The title is read from the windows() snapshot, so a label with no matching entry falls through
  // the loop to the same "no window labelled" error as the other commands.
  commands["title"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const std::string label = target_window(call, error);
    if (!error.empty()) return respond(Reply::error(error));
    for (const auto& w : call.app.windows()) {
      if (w.label == label) return respond(Reply::json(nlohmann::json(w.title).dump()));
    }
    respond(Reply::error("no window labelled " + label));
  };
  commands["get_all_windows"] = [](const CommandCall& call, Respond respond) {
    // Starts as an explicit empty array, so an application with no windows answers [] rather than
    // null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& w : call.app.windows())
      list.push_back({{"label", w.label}, {"title", w.title}});
    respond(Reply::json(list.dump()));
  };
  commands["set_focus"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const std::string label = target_window(call, error);
    if (!error.empty()) return respond(Reply::error(error));
    if (!call.app.has_window(label)) return respond(Reply::error("no window labelled " + label));
    call.app.backend().focus(label);
    respond(Reply::null());
  };
  // Closes the window without asking its page again (see kCloseRequestedEvent); after the
  // answer, so that the page still receives it.
  commands["close"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const std::string label = target_window(call, error);
    if (!error.empty()) return respond(Reply::error(error));
    if (!call.app.has_window(label)) return respond(Reply::error("no window labelled " + label));
    respond(Reply::null());
    App& app = call.app;
    app.backend().post([&app, label] { app.backend().close_window(label); });
  };
  return std::make_unique<TablePlugin>("window", std::move(commands));
}

// An absent or null key yields fallback. A value must be a number from 1 to 100000 inclusive, and
// it is truncated toward zero. For example, 640.9 becomes 640, while 0.5 or "640" sets error and
// yields nullopt.
std::optional<int> size_arg(const nlohmann::json& args, std::string_view key, int fallback,
                            std::string& error) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_number() || it->get<double>() < 1 || it->get<double>() > 100000) {
    error = "invalid args `" + std::string(key) + "`: expected a size in pixels";
    return std::nullopt;
  }
  return static_cast<int>(it->get<double>());
}

std::unique_ptr<Plugin> webview_commands() {
  std::map<std::string, CommandFn> commands;
  // All five arguments are parsed before the single error check. width and height default to 800
  // and 600 when omitted.
  commands["create_webview_window"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    WindowConfig config;
    const auto label = string_arg(call.args, "label", error);
    const auto url = optional_string_arg(call.args, "url", error);
    const auto title = optional_string_arg(call.args, "title", error);
    const auto width = size_arg(call.args, "width", 800, error);
    const auto height = size_arg(call.args, "height", 600, error);
    if (!error.empty()) return respond(Reply::error(error));
    // Windows show the application's own pages only.
    if (!url->empty() && !url->starts_with('/') && !url->starts_with("app://")) {
      return respond(Reply::error("invalid args `url`: expected a path of the application"));
    }
    config.label = *label;
    // An empty url opens the application's root page "/".
    config.url = url->empty() ? "/" : *url;
    config.title = *title;
    config.width = *width;
    config.height = *height;
    config.file_drop = false;
    // A failure reported by create_window, such as one for a label already in use, is passed to
    // the page as the error text.
    if (Status created = call.app.create_window(config); !created) {
      return respond(Reply::error(created.message()));
    }
    respond(Reply::null());
  };
  commands["get_all_webviews"] = [](const CommandCall& call, Respond respond) {
    nlohmann::json list = nlohmann::json::array();
    // Each window is reported as a webview, and only its label is included.
    for (const auto& w : call.app.windows()) list.push_back({{"label", w.label}});
    respond(Reply::json(list.dump()));
  };
  return std::make_unique<TablePlugin>("webview", std::move(commands));
}

std::unique_ptr<Plugin> event_commands() {
  std::map<std::string, CommandFn> commands;
  commands["listen"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const auto event = string_arg(call.args, "event", error);
    const auto handler = call.args.find("handler");
    if (!error.empty()) return respond(Reply::error(error));
    // handler must be a non-negative integer. A string or negative number is rejected even though
    // a numeric conversion might succeed. The handler check runs after the event check, so a
    // missing event is reported first.
    if (handler == call.args.end() || !handler->is_number_unsigned()) {
      return respond(Reply::error("invalid args `handler`: expected a handler id"));
    }
    const auto id = handler->get<std::uint64_t>();
    // The listener is tied to the calling window, and the same id is echoed back as a bare JSON
    // number.
    call.app.add_listener(call.window, id, *event);
    respond(Reply::json(std::to_string(id)));
  };
  commands["unlisten"] = [](const CommandCall& call, Respond respond) {
    const auto id = call.args.find("eventId");
    if (id == call.args.end() || !id->is_number_unsigned()) {
      return respond(Reply::error("invalid args `eventId`: expected a handler id"));
    }
    // The listener is removed only from the calling window's registrations, keyed by the id that
    // listen returned.
    call.app.remove_listener(call.window, id->get<std::uint64_t>());
    respond(Reply::null());
  };
  commands["emit"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const auto event = string_arg(call.args, "event", error);
    if (!error.empty()) return respond(Reply::error(error));
    const auto payload = call.args.find("payload");
    // An absent payload is sent as the JSON text null. A present one is re-serialized, so the
    // page's value is forwarded as JSON text.
    call.app.emit(*event, payload == call.args.end() ? "null" : payload->dump());
    respond(Reply::null());
  };
  commands["emit_to"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const auto target = string_arg(call.args, "target", error);
    const auto event = string_arg(call.args, "event", error);
    if (!error.empty()) return respond(Reply::error(error));
    const auto payload = call.args.find("payload");
    // Same as emit, but addressed to the single target named by the page rather than broadcast.
    call.app.emit_to(*target, *event, payload == call.args.end() ? "null" : payload->dump());
    respond(Reply::null());
  };
  return std::make_unique<TablePlugin>("event", std::move(commands));
}

std::unique_ptr<Plugin> path_commands() {
  std::map<std::string, CommandFn> commands;
  commands["resolve_directory"] = [](const CommandCall& call, Respond respond) {
    std::string error;
    const auto kind = string_arg(call.args, "directory", error);
    if (!error.empty()) return respond(Reply::error(error));
    std::string path;
    // "Document" falls back to the home folder when the backend knows no documents folder. Only
    // "Document" and "Home" are recognised, and the match is case-sensitive.
    if (*kind == "Document") {
      path = call.app.backend().documents_dir();
      if (path.empty()) path = call.app.backend().home_dir();
    } else if (*kind == "Home") {
      path = call.app.backend().home_dir();
    } else {
      return respond(Reply::error("unknown directory " + *kind));
    }
    // Reached only when the home lookup also came back empty.
    if (path.empty()) return respond(Reply::error("the " + *kind + " folder is unknown"));
    respond(Reply::json(
        nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  };
  return std::make_unique<TablePlugin>("path", std::move(commands));
}

}  // namespace

// The order of insertion is the order in which the plug-ins are registered. The automation plug-in
// is not part of this list.
std::vector<std::unique_ptr<Plugin>> builtin_plugins() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(app_commands());
  plugins.push_back(window_commands());
  plugins.push_back(webview_commands());
  plugins.push_back(event_commands());
  plugins.push_back(path_commands());
  return plugins;
}

}  // namespace webview
