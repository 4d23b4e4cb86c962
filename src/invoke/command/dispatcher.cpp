// The one invoke handler. Extraction happens in full before a body runs, so a rejected request
// takes no lock, draws no table name and starts no worker.
#include "invoke/command/dispatcher.h"

#include <new>
#include <string>
#include <variant>

#include "invoke/command/command_list.h"

namespace gridlark {

std::optional<Answer> command_dispatcher(const Request& request) {
  try {
    auto extraction = extract_command(request.command, request.args);
    if (!extraction) return std::nullopt;
    if (!*extraction) return Answer::from(extraction->status());
    return std::visit([&](const auto& call) { return call.run(request); }, extraction->value());
  } catch (const std::bad_alloc&) {
    // An answer too large to build (a console result or a page beyond the memory left) ends
    // this command only: the body's locks and statements are released by their owners on the
    // way out, and every sheet stays as it was.
    return Answer::reject(out_of_memory_text(request.command));
  }
}

bool runs_at_once(std::string_view command) { return command == QueryConsoleStopCall::kName; }

bool is_console_query(std::string_view command) { return command == QueryConsoleCall::kName; }

std::string out_of_memory_text(std::string_view command) {
  return "out of memory: the answer of " + std::string(command) + " is too large to build";
}

}  // namespace gridlark
