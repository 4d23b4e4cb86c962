// Where the program's core meets the web-view layer: page calls go to the core's
// command_dispatcher, and the core's events go to every window.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "invoke/event_sink.h"
#include "webview/core/app.h"

namespace gridlark {

// The core's event sink for every window. It knows the application once it is built; no
// command (and so no worker) runs before that.
class AppEventSink final : public EventSink {
 public:
  void attach(webview::App* app) { app_.store(app); }
  void emit(std::string_view event, std::string payload_json) override;

 private:
  std::atomic<webview::App*> app_{nullptr};
};

// Managed state: the one sink handed to commands as the calling window.
struct ProgramEvents {
  std::shared_ptr<AppEventSink> sink = std::make_shared<AppEventSink>();
};

// The layer's invoke handler: the program's twelve commands, from any window.
std::optional<webview::Reply> invoke_program_command(const webview::InvokeCall& call);

}  // namespace gridlark
