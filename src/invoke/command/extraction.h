// The command table: the thirteen names and, for each, its keys in the order in which they are
// read. Extraction is kept apart from running the bodies so that it can be exercised on its
// own (the argument fuzzer feeds it arbitrary JSON without touching a database).
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "invoke/command_args.h"

namespace gridlark {

struct InitCall {};
struct OpenCall {
  std::string file;
};
struct CreateSheetCall {
  std::uint32_t column = 0;
  std::uint32_t record = 0;
};
struct InfoCall {
  std::string table;
};
struct SelectCall {
  SelectArgs args;
};
struct UpdateCall {
  std::string table;
  std::vector<std::string> list;
};
struct RemoveCall {
  std::string table;
};
struct ExportCall {
  ExportArgs args;
};
struct ToFileBaseCall {
  std::string file;
};
struct ToMemoryBaseCall {};
struct TableNameChangeCall {
  std::string old_name;
  std::string new_name;
};
struct QueryConsoleCall {
  std::string query;
  // true: the answer is an object that also names the tables the statement wrote.
  std::optional<bool> with_changes;
};
struct QueryConsoleStopCall {};

using CommandCall =
    std::variant<InitCall, OpenCall, CreateSheetCall, InfoCall, SelectCall, UpdateCall, RemoveCall,
                 ExportCall, ToFileBaseCall, ToMemoryBaseCall, TableNameChangeCall,
                 QueryConsoleCall, QueryConsoleStopCall>;

// The outcome of extracting one request of a known command: its typed call, or the rejection
// text of the first key that failed.
using Extraction = std::variant<CommandCall, std::string>;

// The thirteen names, compared exactly (letter case included).
inline constexpr std::array<std::string_view, 13> kCommandNames = {"invoke_init",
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
                                                                   "invoke_query_console",
                                                                   "invoke_query_console_stop"};

// Whether `command` is one of the thirteen names.
bool is_command_name(std::string_view command);

// nullopt for a name that is not one of the thirteen. `args` is nullptr for a call that carried
// raw bytes instead of JSON arguments.
std::optional<Extraction> extract_command(std::string_view command, const nlohmann::json* args);

}  // namespace gridlark
