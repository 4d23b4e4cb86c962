// The one list of the program's commands. Each entry holds a command's typed arguments and
// says the three things the dispatcher needs of it: its exact name, how its keys are read (in
// the command's order; the first that fails rejects the request), and how its body is called.
// `ExtractedCommand` lists the entries; the table of names, the extraction and the dispatch all
// follow from it, so a command is added in one place (see src/README.md).
//
// Extraction is kept apart from running the bodies so that it can be exercised on its own (the
// argument fuzzer feeds it arbitrary JSON without touching a database).
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "invoke/answer.h"
#include "invoke/command/arg_reader.h"
#include "invoke/command/request.h"
#include "invoke/command_args.h"
#include "invoke/commands.h"

namespace gridlark {

// The commands without keys read nothing, so even a raw-bytes call reaches their bodies.
struct InitCall {
  static constexpr std::string_view kName = "invoke_init";
  bool read(ArgReader&) { return true; }
  Answer run(const Request&) const { return invoke_init(); }
};

struct OpenCall {
  static constexpr std::string_view kName = "invoke_open";
  std::string file;
  bool read(ArgReader& r) { return r.text("file", file); }
  Answer run(const Request& q) const { return invoke_open(q.manager(), q.window, file); }
};

struct CreateSheetCall {
  static constexpr std::string_view kName = "invoke_create_sheet";
  std::uint32_t column = 0;
  std::uint32_t record = 0;
  bool read(ArgReader& r) { return r.u32("column", column) && r.u32("record", record); }
  Answer run(const Request& q) const {
    return invoke_create_sheet(q.manager(), q.window, column, record);
  }
};

struct InfoCall {
  static constexpr std::string_view kName = "invoke_info";
  std::string table;
  bool read(ArgReader& r) { return r.text("table", table); }
  Answer run(const Request& q) const { return invoke_info(q.manager(), table); }
};

struct SelectCall {
  static constexpr std::string_view kName = "invoke_select";
  SelectArgs args;
  bool read(ArgReader& r) {
    return r.text("table", args.table) && r.texts("columns", args.columns) &&
           r.u64("offset", args.offset) && r.u64("limit", args.limit) &&
           r.order("order", args.order) && r.filters("filters", args.filters);
  }
  Answer run(const Request& q) const { return invoke_select(q.manager(), args); }
};

struct UpdateCall {
  static constexpr std::string_view kName = "invoke_update";
  std::string table;
  std::vector<std::string> list;
  bool read(ArgReader& r) { return r.text("table", table) && r.texts("list", list); }
  Answer run(const Request& q) const { return invoke_update(q.manager(), table, list); }
};

struct RemoveCall {
  static constexpr std::string_view kName = "invoke_remove";
  std::string table;
  bool read(ArgReader& r) { return r.text("table", table); }
  Answer run(const Request& q) const { return invoke_remove(q.manager(), table); }
};

struct ExportCall {
  static constexpr std::string_view kName = "invoke_export";
  ExportArgs args;
  bool read(ArgReader& r) {
    return r.text("filename", args.filename) && r.text("table", args.table) &&
           r.texts("columns", args.columns) && r.u64("limit", args.limit) &&
           r.u64("offset", args.offset) && r.optional_text("encoding", args.encoding) &&
           r.optional_text("lineEnding", args.line_ending) &&
           r.optional_boolean("quoteAll", args.quote_all) && r.optional_boolean("bom", args.bom) &&
           r.optional_boolean("all", args.all) && r.optional_ids("ids", args.ids);
  }
  Answer run(const Request& q) const { return invoke_export(q.manager(), q.window, args); }
};

struct ToFileBaseCall {
  static constexpr std::string_view kName = "invoke_to_file_base";
  std::string file;
  bool read(ArgReader& r) { return r.text("file", file); }
  Answer run(const Request& q) const { return invoke_to_file_base(q.manager(), file); }
};

struct ToMemoryBaseCall {
  static constexpr std::string_view kName = "invoke_to_memory_base";
  bool read(ArgReader&) { return true; }
  Answer run(const Request& q) const { return invoke_to_memory_base(q.manager()); }
};

struct TableNameChangeCall {
  static constexpr std::string_view kName = "invoke_table_name_change";
  std::string old_name;
  std::string new_name;
  bool read(ArgReader& r) { return r.text("old", old_name) && r.text("new", new_name); }
  Answer run(const Request& q) const {
    return invoke_table_name_change(q.manager(), old_name, new_name);
  }
};

struct QueryConsoleCall {
  static constexpr std::string_view kName = "invoke_query_console";
  std::string query;
  // true: the answer is an object that also names the tables the statement wrote.
  std::optional<bool> with_changes;
  bool read(ArgReader& r) {
    return r.text("query", query) && r.optional_boolean("withChanges", with_changes);
  }
  Answer run(const Request& q) const {
    return invoke_query_console(q.manager(), query, q.console_ticket, with_changes.value_or(false));
  }
};

// Runs as soon as it is sent, not in turn behind the query it stops (see runs_at_once).
struct QueryConsoleStopCall {
  static constexpr std::string_view kName = "invoke_query_console_stop";
  bool read(ArgReader&) { return true; }
  Answer run(const Request& q) const { return invoke_query_console_stop(q.manager()); }
};

// The list itself. A value is one request of a known command, its arguments extracted.
using ExtractedCommand =
    std::variant<InitCall, OpenCall, CreateSheetCall, InfoCall, SelectCall, UpdateCall, RemoveCall,
                 ExportCall, ToFileBaseCall, ToMemoryBaseCall, TableNameChangeCall,
                 QueryConsoleCall, QueryConsoleStopCall>;

namespace command_list_detail {
template <typename List>
struct Names;
template <typename... Calls>
struct Names<std::variant<Calls...>> {
  static constexpr std::array<std::string_view, sizeof...(Calls)> value = {Calls::kName...};
};
}  // namespace command_list_detail

// The names of the list, in its order, compared exactly (letter case included).
inline constexpr auto kCommandNames = command_list_detail::Names<ExtractedCommand>::value;

constexpr bool is_command_name(std::string_view command) {
  for (const auto name : kCommandNames) {
    if (name == command) return true;
  }
  return false;
}

// The outcome of extracting one request of a known command: its typed call, or the rejection
// text of the first key that failed.
using Extraction = Result<ExtractedCommand>;

// nullopt for a name that is not in the list. `args` is nullptr for a call that carried raw
// bytes instead of JSON arguments.
std::optional<Extraction> extract_command(std::string_view command, const nlohmann::json* args);

}  // namespace gridlark
