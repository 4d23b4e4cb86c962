// The application: built once by Builder from a context, a backend and the program's pieces
// (plug-ins, the one invoke handler, managed state, the setup hook), then run on the main
// thread until its last window closes.
//
// Routing of a page's call: a "plugin:..." name is one of the layer's commands, admitted by
// the capabilities for the calling window (the automation commands exist only under
// automation and need none); any other name goes to the invoke handler, which reports
// whether it handled it. Nothing handled: "Command <name> not found".
//
// The invoke handler need not answer at once: it may hand the call's LateReply to another
// thread and answer from there, while the event loop goes on serving every window.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "webview/core/backend.h"
#include "webview/core/capability.h"
#include "webview/core/context.h"
#include "webview/core/fatal.h"
#include "webview/core/plugin.h"
#include "webview/core/reply.h"
#include "webview/core/scripted_answers.h"

namespace webview {

struct InvokeCall {
  App& app;
  const std::string& window;
  std::string_view command;
  const nlohmann::json& args;
};

class App;

// Answers one call of the invoke handler, now or later, from any thread. The first answer
// counts; later ones do nothing. Answers reach their pages on the event-loop thread in the
// order in which they were given, and one for a window that has closed meanwhile is dropped.
// A call whose every LateReply is gone without an answer is rejected, so no page waits for
// good.
class LateReply {
 public:
  void operator()(Reply reply) const;
  // Runs `abandoned` on the event-loop thread when the calling window closes before the call
  // is answered: no page waits for the answer any more, and work done only for it can stop.
  // Event-loop thread only.
  void on_abandoned(std::function<void()> abandoned) const;

 private:
  friend class App;
  struct State;
  explicit LateReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// false: not handled (not one of the program's commands); the layer answers the call then.
// true: the handler answers the call through `reply`, now or later.
using InvokeHandler = std::function<bool(const InvokeCall&, const LateReply& reply)>;
using SetupHook = std::function<Status(App&)>;

struct WindowInfo {
  std::string label;
  std::string title;
};

// The layer's own event for files dropped on a window, payload {"paths": [...]}.
inline constexpr std::string_view kFileDropEvent = "webview://file-drop";
// Sent to a window whose close was asked for while its page listens to it (payload null): the
// window stays open, and the page closes it with plugin:window|close when it agrees.
inline constexpr std::string_view kCloseRequestedEvent = "webview://close-requested";

class App final : private BackendHost {
 public:
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop on the calling thread; answers its exit code.
  int run();

  // Sends an event to every window that listens to it. Callable from any thread; delivery
  // happens on the event-loop thread in the order of the calls.
  void emit(std::string event, std::string payload_json);
  void emit_to(std::string window, std::string event, std::string payload_json);

  // Event-loop thread only from here on.
  const AppContext& context() const { return context_; }
  Backend& backend() { return *backend_; }
  bool automation() const { return automation_; }
  ScriptedAnswers& scripted() { return scripted_; }

  bool has_window(std::string_view label) const;
  std::vector<WindowInfo> windows() const;
  // Opens a window on `url` (a path of the application's scheme); a label already in use is
  // an error.
  Status create_window(const WindowConfig& config);
  void set_window_title(const std::string& label, const std::string& title);

  // Sends the file-drop event to `window`, as a drop of `paths` on it would.
  void deliver_file_drop(const std::string& window, std::vector<std::string> paths) {
    on_file_drop(window, std::move(paths));
  }

  // Event listeners of a window's page.
  void add_listener(const std::string& window, std::uint64_t handler, std::string event);
  void remove_listener(const std::string& window, std::uint64_t handler);

  // The managed value of type T; fatal when none was registered.
  template <class T>
  T& state() {
    auto it = state_.find(std::type_index(typeid(T)));
    if (it == state_.end()) fatal("no managed state of the requested type");
    return *static_cast<T*>(it->second.get());
  }

 private:
  friend class Builder;
  friend struct LateReply::State;
  friend class LateReply;
  App() = default;

  struct WindowState {
    std::string label;
    std::string title;
    std::map<std::uint64_t, std::string> listeners;  // handler id -> event
    bool close_ends_app = false;
  };
  // A call of the invoke handler that waits for its answer.
  struct PendingCall {
    std::string window;
    ReplyFn reply;
    std::function<void()> abandoned;
  };
  WindowState* find_window(std::string_view label);
  LateReply take_call(const std::string& window, const std::string& command, ReplyFn reply);
  void finish_call(std::uint64_t id, std::string envelope);
  void deliver(const std::string& window, const std::string& event, const std::string& payload);
  void route(const std::string& window, std::string text, ReplyFn reply);
  std::string window_init_script(const std::string& label) const;
  void create_configured_windows();

  // BackendHost
  void on_loop_ready() override;
  void on_message(const std::string& window, std::string text, ReplyFn reply) override;
  AssetResponse on_asset(std::string_view path) override;
  void on_file_drop(const std::string& window, std::vector<std::string> paths) override;
  void on_window_closed(const std::string& window) override;
  bool on_close_requested(const std::string& window) override;
  std::string on_automation_view() override;

  AssetResponse find_asset_response(std::string_view path) const;

  AppContext context_;
  std::unique_ptr<Backend> backend_;
  bool automation_ = false;
  bool setup_done_ = false;
  CapabilityRules rules_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::map<std::string, CommandFn, std::less<>> commands_;  // full names
  std::vector<std::string> ungated_;                        // admitted without capability
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
  std::vector<WindowState> windows_;
  ScriptedAnswers scripted_;
  std::map<std::uint64_t, PendingCall> pending_calls_;
  std::uint64_t next_call_ = 1;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  // One value per type: a second value of the same type is fatal.
  template <class T>
  Builder& manage(T value) {
    const std::type_index type(typeid(T));
    if (state_.count(type) != 0) fatal("a managed value of this type is already registered");
    state_.emplace(type, std::make_shared<T>(std::move(value)));
    return *this;
  }
  Builder& setup(SetupHook hook);

  // Assembles the application; a context that the layer cannot use (an unknown permission,
  // a backend that cannot start) is an error.
  Status build(AppContext context, std::unique_ptr<Backend> backend, bool automation,
               std::unique_ptr<App>& out);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_;
  SetupHook setup_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
};

}  // namespace webview
