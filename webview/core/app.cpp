/*
 * Runs the application core. Builder::build checks the capabilities, moves the context, backend,
 * invoke handler, setup hook and managed state into a new App, registers each plug-in's commands
 * under "plugin:<name>|<command>", and starts the backend with the App as its host. The backend
 * then calls the host methods. route parses each page message, gates plug-in commands by
 * capability and hands any other name to the invoke handler. Invoke-handler calls wait in
 * pending_calls_ under a numbered id; their LateReply::State encodes the answer on whichever
 * thread gives it and posts finish_call to the loop, which drops the answer if on_window_closed
 * already removed the call. Events reach a window only when its page listens for that name.
 */
#include "webview/core/app.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "webview/core/channel_codec.h"
#include "webview/core/content_type.h"
#include "webview/core/page_scripts.h"
#include "webview/plugins/builtin.h"

namespace webview {

// Shared by every copy of one LateReply; the shared_ptr destroys it when the last copy goes.
struct LateReply::State {
  App* app = nullptr;
  std::uint64_t id = 0;
  std::string command;
  std::atomic<bool> answered{false};

  void answer(const Reply& reply);
  // Settling an unanswered call here means a handler that drops its LateReply still rejects the
  // page's promise.
  ~State() {
    if (!answered.load()) answer(Reply::error("the call of " + command + " was not answered"));
  }
};

void LateReply::State::answer(const Reply& reply) {
  // exchange lets exactly one answer through, even when two threads answer at once.
  if (answered.exchange(true)) return;
  std::string envelope;
  // Encoded on the answering thread: a large answer's copy is no work for the event loop.
  try {
    envelope = encode_reply(reply);
  } catch (const std::bad_alloc&) {
    // An answer that fits in memory once may not fit twice (its envelope is a copy).
    envelope = encode_reply(
        Reply::error("out of memory: the answer of " + command + " is too large to send"));
  }
  // The posted task captures the App pointer and the id by value, not the State, because the State
  // may already be destroyed when the loop runs the task.
  App* owner = app;
  owner->backend_->post([owner, call = id, text = std::move(envelope)]() mutable {
    owner->finish_call(call, std::move(text));
  });
}

void LateReply::operator()(Reply reply) const { state_->answer(reply); }

// If the call was already finished or its window has closed, no entry remains, and `abandoned` is
// discarded without ever running.
void LateReply::on_abandoned(std::function<void()> abandoned) const {
  const auto it = state_->app->pending_calls_.find(state_->id);
  if (it != state_->app->pending_calls_.end()) it->second.abandoned = std::move(abandoned);
}

App::~App() = default;

// Ids come from a counter starting at 1. The entry keeps the window label so on_window_closed can
// find its calls, and keeps the page's reply function for finish_call.
LateReply App::take_call(const std::string& window, const std::string& command, ReplyFn reply) {
  const std::uint64_t id = next_call_++;
  pending_calls_.emplace(id, PendingCall{window, std::move(reply), {}});
  auto state = std::make_shared<LateReply::State>();
  state->app = this;
  state->id = id;
  state->command = command;
  return LateReply(std::move(state));
}

void App::finish_call(std::uint64_t id, std::string envelope) {
  const auto it = pending_calls_.find(id);
  // Gone: its window closed, and the page that asked with it.
  if (it == pending_calls_.end()) return;
  // The entry is erased before the reply runs, so a reply that starts or ends other calls cannot
  // invalidate the iterator.
  ReplyFn reply = std::move(it->second.reply);
  pending_calls_.erase(it);
  reply(std::move(envelope));
}

int App::run() { return backend_->run(); }

void App::emit(std::string event, std::string payload_json) {
  // Posting lets emit be called from any thread. The window list is read when the task runs, so a
  // window opened after emit but before the task still receives the event.
  backend_->post([this, event = std::move(event), payload = std::move(payload_json)] {
    for (const auto& window : windows_) deliver(window.label, event, payload);
  });
}

void App::emit_to(std::string window, std::string event, std::string payload_json) {
  backend_->post([this, window = std::move(window), event = std::move(event),
                  payload = std::move(payload_json)] { deliver(window, event, payload); });
}

void App::deliver(const std::string& window, const std::string& event, const std::string& payload) {
  const WindowState* state = find_window(window);
  if (state == nullptr) return;
  const bool listening = std::any_of(state->listeners.begin(), state->listeners.end(),
                                     [&](const auto& entry) { return entry.second == event; });
  // A page that does not listen would only drop the event; sparing the call keeps large
  // payloads off windows that never asked for them.
  if (listening) backend_->deliver_event(window, event, payload);
}

// This is a linear search; the pointer is only valid until windows_ next grows or shrinks.
App::WindowState* App::find_window(std::string_view label) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const WindowState& w) { return w.label == label; });
  return it == windows_.end() ? nullptr : &*it;
}

bool App::has_window(std::string_view label) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [&](const WindowState& w) { return w.label == label; });
}

std::vector<WindowInfo> App::windows() const {
  std::vector<WindowInfo> out;
  for (const auto& w : windows_) out.push_back({w.label, w.title});
  return out;
}

std::string App::window_init_script(const std::string& label) const {
  // The label is JSON-encoded so that any quote in it stays inside the string literal. For
  // example, main gives window.__wvLabel = "main";.
  std::string script = "window.__wvLabel = " + nlohmann::json(label).dump() + ";\n";
  script += ipc_script();
  // Plug-in scripts follow in registration order (built-ins, the program's, then automation), and
  // empty scripts are skipped.
  for (const auto& plugin : plugins_) {
    const std::string extra = plugin->init_script();
    if (!extra.empty()) script += "\n" + extra;
  }
  return script;
}

Status App::create_window(const WindowConfig& config) {
  if (config.label.empty()) return Status::error("a window needs a label");
  if (has_window(config.label)) {
    return Status::error("a window labelled \"" + config.label + "\" already exists");
  }
  if (config.width <= 0 || config.height <= 0) {
    return Status::error("window size must be positive");
  }
  WindowSpec spec;
  spec.label = config.label;
  spec.url = app_url(config.url.empty() ? "index.html" : config.url);
  spec.title = config.title;
  spec.width = config.width;
  spec.height = config.height;
  spec.min_width = config.min_width;
  spec.min_height = config.min_height;
  spec.resizable = config.resizable;
  spec.file_drop = config.file_drop;
  spec.visible = config.visible;
  spec.focus = config.focus;
  spec.init_script = window_init_script(config.label);
  // Registered first: a page may call in before open_window returns.
  windows_.push_back({config.label, config.title, {}, config.close_ends_app});
  // On failure the entry is removed again, so the label is free for another attempt.
  if (Status opened = backend_->open_window(spec); !opened) {
    windows_.erase(std::find_if(windows_.begin(), windows_.end(),
                                [&](const WindowState& w) { return w.label == config.label; }));
    return opened;
  }
  return Status::ok();
}

void App::set_window_title(const std::string& label, const std::string& title) {
  if (WindowState* state = find_window(label)) {
    state->title = title;
    backend_->set_title(label, title);
  }
}

void App::add_listener(const std::string& window, std::uint64_t handler, std::string event) {
  // A handler id that is added again replaces its event, and an unknown window is ignored.
  if (WindowState* state = find_window(window)) state->listeners[handler] = std::move(event);
}

void App::remove_listener(const std::string& window, std::uint64_t handler) {
  if (WindowState* state = find_window(window)) state->listeners.erase(handler);
}

void App::create_configured_windows() {
  for (const auto& config : context_.windows) {
    if (Status created = create_window(config); !created) {
      // Any window that cannot be created ends the program, and so does a failing setup hook.
      fatal("Failed to setup app: " + created.message());
    }
  }
  // The flag stops on_automation_view from creating the configured windows a second time, and the
  // hook runs only once those windows exist.
  setup_done_ = true;
  if (setup_) {
    if (Status ready = setup_(*this); !ready) fatal("Failed to setup app: " + ready.message());
  }
}

void App::on_loop_ready() {
  // Under automation the driver's session asks for the first window (on_automation_view);
  // making it here as well would give the session a second, uncontrolled main window.
  if (!automation_) create_configured_windows();
}

std::string App::on_automation_view() {
  if (!setup_done_) create_configured_windows();
  // Answers the first window's label, or an empty string when the configuration opens none.
  return windows_.empty() ? std::string() : windows_.front().label;
}

void App::on_message(const std::string& window, std::string text, ReplyFn reply) {
  route(window, std::move(text), std::move(reply));
}

void App::route(const std::string& window, std::string text, ReplyFn reply) {
  ChannelRequest request;
  if (Status parsed = parse_request(text, request); !parsed) {
    reply(encode_reply(Reply::error(parsed.message())));
    return;
  }
  try {
    // An unknown plug-in name is answered as not found before any capability check is made.
    if (request.command.starts_with("plugin:")) {
      const auto it = commands_.find(request.command);
      if (it == commands_.end()) {
        reply(encode_reply(Reply::error(command_not_found(request.command))));
        return;
      }
      const bool ungated =
          std::find(ungated_.begin(), ungated_.end(), request.command) != ungated_.end();
      if (!ungated && !rules_.admits(window, request.command)) {
        reply(encode_reply(Reply::error(CapabilityRules::refusal(window, request.command))));
        return;
      }
      CommandCall call{*this, window, request.command, request.args};
      // Plug-in commands answer through this encoder directly and are never entered in
      // pending_calls_, so closing their window does not drop their answers.
      it->second(call, [reply](Reply answer) { reply(encode_reply(answer)); });
      return;
    }
    if (!invoke_handler_) {
      reply(encode_reply(Reply::error(command_not_found(request.command))));
      return;
    }
    // The call is registered before the handler runs, so the handler may answer either inside the
    // call or later. From here on, `reply` has been moved into the pending entry, which is why the
    // inner catches answer through `late`.
    const LateReply late = take_call(window, request.command, std::move(reply));
    try {
      InvokeCall call{*this, window, request.command, request.args};
      // Answering "not found" through `late` also removes the pending entry through finish_call.
      if (!invoke_handler_(call, late)) late(Reply::error(command_not_found(request.command)));
    } catch (const std::bad_alloc&) {
      late(Reply::error("out of memory: the answer of " + request.command +
                        " is too large to send"));
    } catch (const std::exception& e) {
      late(Reply::error("invalid args for command " + request.command + ": " + e.what()));
    }
  } catch (const std::bad_alloc&) {
    // An answer that fits in memory once may not fit twice (its envelope is a copy).
    reply(encode_reply(
        Reply::error("out of memory: the answer of " + request.command + " is too large to send")));
  } catch (const std::exception& e) {
    // Handlers answer errors as values; this only catches a JSON access that a handler did
    // not guard, so the page gets a rejection instead of a hung promise.
    reply(encode_reply(
        Reply::error("invalid args for command " + request.command + ": " + e.what())));
  }
}

AssetResponse App::on_asset(std::string_view path) {
  AssetResponse response = find_asset_response(path);
  // On every answer, not only the page's: a worker takes its policy from its own script.
  if (!context_.content_security_policy.empty()) {
    response.headers.emplace_back("Content-Security-Policy", context_.content_security_policy);
  }
  return response;
}

AssetResponse App::find_asset_response(std::string_view path) const {
  const AssetEntry* entry = resolve_asset(context_.assets, path);
  // An unknown path gives 404, and a failed decompression gives 500 with the failure message as
  // the body.
  if (entry == nullptr) return {404, "text/plain; charset=utf-8", "not found", {}};
  AssetResponse response;
  if (Status unpacked = decompress_asset(context_.assets, *entry, response.body); !unpacked) {
    return {500, "text/plain; charset=utf-8", unpacked.message(), {}};
  }
  response.content_type = std::string(content_type_for(entry->key));
  return response;
}

void App::on_file_drop(const std::string& window, std::vector<std::string> paths) {
  nlohmann::json payload = {{"paths", std::move(paths)}};
  deliver(window, std::string(kFileDropEvent),
          payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void App::on_window_closed(const std::string& window) {
  const WindowState* state = find_window(window);
  // Read before the window is erased below.
  const bool ends_app = state != nullptr && state->close_ends_app;
  std::vector<std::function<void()>> abandoned;
  for (auto it = pending_calls_.begin(); it != pending_calls_.end();) {
    if (it->second.window != window) {
      ++it;
      continue;
    }
    if (it->second.abandoned) abandoned.push_back(std::move(it->second.abandoned));
    it = pending_calls_.erase(it);
  }
  // The callbacks are collected first and run after the loop, so none of them can change
  // pending_calls_ while it is being walked. Answers that arrive later for these ids are dropped
  // by finish_call.
  for (auto& fn : abandoned) fn();
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [&](const WindowState& w) { return w.label == window; }),
                 windows_.end());
  // Closing the last window, or a window marked close_ends_app, quits with exit code 0.
  if (windows_.empty() || ends_app) backend_->quit(0);
}

// true lets the close go ahead. false keeps the window open and sends the page
// kCloseRequestedEvent instead, which happens only when the page listens for that event.
bool App::on_close_requested(const std::string& window) {
  const WindowState* state = find_window(window);
  if (state == nullptr) return true;
  const bool listening =
      std::any_of(state->listeners.begin(), state->listeners.end(),
                  [](const auto& entry) { return entry.second == kCloseRequestedEvent; });
  if (!listening) return true;
  backend_->deliver_event(window, std::string(kCloseRequestedEvent), "null");
  return false;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Status Builder::build(AppContext context, std::unique_ptr<Backend> backend, bool automation,
                      std::unique_ptr<App>& out) {
  if (!backend) return Status::error("no backend");
  std::unique_ptr<App> app(new App());
  // An unknown permission fails the build before anything is moved out of the Builder.
  if (Status rules = CapabilityRules::make(context.capabilities, app->rules_); !rules) {
    return rules;
  }
  app->context_ = std::move(context);
  app->backend_ = std::move(backend);
  app->automation_ = automation;
  app->invoke_handler_ = std::move(invoke_handler_);
  app->setup_ = std::move(setup_);
  app->state_ = std::move(state_);

  // Commands are registered in this order: built-ins, the program's plug-ins, then automation
  // last.
  std::vector<std::unique_ptr<Plugin>> all = builtin_plugins();
  for (auto& plugin : plugins_) all.push_back(std::move(plugin));
  std::unique_ptr<Plugin> automation_commands = automation ? automation_plugin() : nullptr;
  if (automation_commands) all.push_back(std::move(automation_commands));
  for (auto& plugin : all) {
    std::map<std::string, CommandFn> commands;
    plugin->commands(commands);
    // Only the automation plug-in's commands bypass capabilities, and only when automation is on.
    const bool ungated = automation && plugin->name() == kAutomationPluginName;
    for (auto& [name, fn] : commands) {
      std::string full = "plugin:" + plugin->name() + "|" + name;
      if (app->commands_.count(full) != 0) fatal("command registered twice: " + full);
      if (ungated) app->ungated_.push_back(full);
      app->commands_.emplace(std::move(full), std::move(fn));
    }
    app->plugins_.push_back(std::move(plugin));
  }

  BackendOptions options;
  options.app_name = app->context_.identity.product_name;
  options.version = app->context_.identity.version;
  options.app_id = app->context_.identity.identifier;
  options.automation = automation;
  options.icon_png = app->context_.icon_png;
  // The backend starts last, with every command registered. If it fails, `out` is left unchanged
  // and the App is destroyed.
  if (Status started = app->backend_->start(options, *app); !started) return started;
  out = std::move(app);
  return Status::ok();
}

}  // namespace webview
