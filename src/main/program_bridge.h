// Where the program's core meets the web-view layer: page calls go to the core's commands on
// the command thread, their answers come back to the event loop, and the core's events go to
// every window.
#pragma once

#include <atomic>
#include <memory>

#include "invoke/command/command_thread.h"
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

// Managed state: the thread that runs the commands, started once the application (and with it
// the managed DbManager) exists, before its event loop runs.
struct ProgramCommands {
  std::shared_ptr<CommandThread> thread;
};

// The layer's invoke handler: the program's commands, from any window. Each is sent to the
// command thread and answered from there; a console query whose window closes is stopped.
bool invoke_program_command(const webview::InvokeCall& call, const webview::LateReply& reply);

}  // namespace gridlark
