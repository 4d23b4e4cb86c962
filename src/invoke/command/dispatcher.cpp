// The one invoke handler. Extraction happens in full before a body runs, so a rejected request
// takes no lock, draws no table name and starts no worker.
#include "invoke/command/dispatcher.h"

#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/fatal.h"
#include "invoke/command/extraction.h"
#include "invoke/commands.h"

namespace gridlark {
namespace {

// Every command but invoke_init runs on the managed DbManager; the layer always supplies it.
DbManager& manager(const Request& request) {
  require(request.db != nullptr, "a database command was dispatched without the DbManager");
  return *request.db;
}

Answer run(const Request& request, CommandCall& call) {
  return std::visit(
      [&](auto& c) -> Answer {
        using Call = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Call, InitCall>) {
          return invoke_init();
        } else if constexpr (std::is_same_v<Call, OpenCall>) {
          return invoke_open(manager(request), request.window, c.file);
        } else if constexpr (std::is_same_v<Call, CreateSheetCall>) {
          return invoke_create_sheet(manager(request), request.window, c.column, c.record);
        } else if constexpr (std::is_same_v<Call, InfoCall>) {
          return invoke_info(manager(request), c.table);
        } else if constexpr (std::is_same_v<Call, SelectCall>) {
          return invoke_select(manager(request), c.args);
        } else if constexpr (std::is_same_v<Call, UpdateCall>) {
          return invoke_update(manager(request), c.table, c.list);
        } else if constexpr (std::is_same_v<Call, RemoveCall>) {
          return invoke_remove(manager(request), c.table);
        } else if constexpr (std::is_same_v<Call, ExportCall>) {
          return invoke_export(manager(request), request.window, c.args);
        } else if constexpr (std::is_same_v<Call, ToFileBaseCall>) {
          return invoke_to_file_base(manager(request), c.file);
        } else if constexpr (std::is_same_v<Call, ToMemoryBaseCall>) {
          return invoke_to_memory_base(manager(request));
        } else if constexpr (std::is_same_v<Call, TableNameChangeCall>) {
          return invoke_table_name_change(manager(request), c.old_name, c.new_name);
        } else if constexpr (std::is_same_v<Call, QueryConsoleCall>) {
          return invoke_query_console(manager(request), c.query, request.console_ticket,
                                      c.with_changes.value_or(false));
        } else {
          static_assert(std::is_same_v<Call, QueryConsoleStopCall>, "a command without a body");
          return invoke_query_console_stop(manager(request));
        }
      },
      call);
}

}  // namespace

std::optional<Answer> command_dispatcher(const Request& request) {
  try {
    auto extraction = extract_command(request.command, request.args);
    if (!extraction) return std::nullopt;
    if (auto* rejection = std::get_if<std::string>(&*extraction)) {
      return Answer::reject(std::move(*rejection));
    }
    return run(request, std::get<CommandCall>(*extraction));
  } catch (const std::bad_alloc&) {
    // An answer too large to build (a console result or a page beyond the memory left) ends
    // this command only: the body's locks and statements are released by their owners on the
    // way out, and every sheet stays as it was.
    return Answer::reject(out_of_memory_text(request.command));
  }
}

bool runs_at_once(std::string_view command) { return command == "invoke_query_console_stop"; }

bool is_console_query(std::string_view command) { return command == "invoke_query_console"; }

std::string out_of_memory_text(std::string_view command) {
  return "out of memory: the answer of " + std::string(command) + " is too large to build";
}

}  // namespace gridlark
