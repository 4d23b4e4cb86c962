// Placeholder dispatcher: knows the twelve names, extracts nothing yet.
#include "invoke/command_dispatcher.h"

#include <array>

namespace gridlark {

// Answers every request whose name is in kNames with the rejection "not built" and gives nullopt
// for any other name. It reads only request.command, never the arguments, database or window.
std::optional<Answer> command_dispatcher(const Request& request) {
  static constexpr std::array<std::string_view, 12> kNames = {"invoke_init",
                                                              "invoke_open",
                                                              "invoke_create_sheet",
                                                              "invoke_info",
                                                              "invoke_select",
                                                              "invoke_update",
                                                              "invoke_remove",
                                                              "invoke_export",
                                                              "invoke_to_file_base",
                                                              "invoke_to_memory_base",
                                                              "invoke_table_name_change",
                                                              "invoke_query_console"};
  // Exact comparison, letter case included; an empty or unlisted name falls through to nullopt.
  for (auto name : kNames) {
    if (name == request.command) return Answer::reject("not built");
  }
  return std::nullopt;
}

}  // namespace gridlark
