#include "main/program_bridge.h"

#include <new>

#include "common/fatal.h"
#include "db_manager/db_manager.h"
#include "invoke/command/dispatcher.h"

namespace gridlark {

void AppEventSink::emit(std::string_view event, std::string payload_json) {
  webview::App* app = app_.load();
  require(app != nullptr, "an event was emitted before the application was built");
  app->emit(std::string(event), std::move(payload_json));
}

std::optional<webview::Reply> invoke_program_command(const webview::InvokeCall& call) {
  try {
    Request request{call.command, &call.args, &call.app.state<DbManager>(),
                    call.app.state<ProgramEvents>().sink};
    std::optional<Answer> answer = command_dispatcher(request);
    if (!answer) return std::nullopt;
    return webview::Reply{answer->ok, std::move(answer->body)};
  } catch (const std::bad_alloc&) {
    // The dispatcher answers a command that ran out of memory itself; this keeps the bridge's
    // own share from ending the program all the same.
    return webview::Reply::error(out_of_memory_text(call.command));
  }
}

}  // namespace gridlark
