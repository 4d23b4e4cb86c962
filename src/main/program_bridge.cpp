#include "main/program_bridge.h"

#include <optional>
#include <string>
#include <utility>

#include "common/fatal.h"
#include "invoke/command/command_list.h"

namespace gridlark {

void AppEventSink::emit(std::string_view event, std::string payload_json) {
  webview::App* app = app_.load();
  require(app != nullptr, "an event was emitted before the application was built");
  app->emit(std::string(event), std::move(payload_json));
}

bool invoke_program_command(const webview::InvokeCall& call, const webview::LateReply& reply) {
  // Told apart here, not on the command thread: the layer must know at once whether the name
  // is the program's.
  if (!is_command_name(call.command)) return false;
  const std::shared_ptr<CommandThread>& commands = call.app.state<ProgramCommands>().thread;
  require(commands != nullptr, "a command arrived before the command thread was started");
  const std::uint64_t ticket =
      commands->send(std::string(call.command), call.args, call.app.state<ProgramEvents>().sink,
                     [reply](std::optional<Answer> answer) {
                       // Every name sent is one of the program's, so the dispatcher answers.
                       require(answer.has_value(), "a program command was not dispatched");
                       reply(webview::Reply{answer->ok, std::move(answer->body)});
                     });
  if (ticket != 0) {
    // The console window closed while its query ran or waited: nobody will see the answer.
    reply.on_abandoned([thread = commands, ticket] { thread->stop_console_through(ticket); });
  }
  return true;
}

}  // namespace gridlark
