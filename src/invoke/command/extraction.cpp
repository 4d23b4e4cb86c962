// Each extractor reads its keys in the command's order and stops at the first that fails
// (the && chain), so the rejection always names the earliest bad key.
#include "invoke/command/extraction.h"

#include <utility>

#include "invoke/command/arg_extraction.h"

namespace gridlark {
namespace {

using json = nlohmann::json;

// Turns a reader's verdict into an Extraction. When any key failed, the rejection text comes from
// reader.error() and the partly filled call is dropped; otherwise the call is moved into the
// CommandCall variant.
template <typename Call>
Extraction result(ArgReader& reader, bool ok, Call call) {
  if (!ok) return reader.error();
  return CommandCall{std::move(call)};
}

Extraction extract_open(ArgReader& r) {
  OpenCall call;
  const bool ok = r.text("file", call.file);
  return result(r, ok, std::move(call));
}

Extraction extract_create_sheet(ArgReader& r) {
  CreateSheetCall call;
  // With the && chain, a bad "column" leaves "record" unread, so the rejection names "column" even
  // when both keys are wrong.
  const bool ok = r.u32("column", call.column) && r.u32("record", call.record);
  return result(r, ok, std::move(call));
}

Extraction extract_info(ArgReader& r) {
  InfoCall call;
  const bool ok = r.text("table", call.table);
  return result(r, ok, std::move(call));
}

Extraction extract_select(ArgReader& r) {
  SelectCall call;
  auto& a = call.args;
  // Keys are read as table, columns, offset, limit, order, filters; a bad "limit" ends the chain
  // before "order" and "filters" are looked at.
  const bool ok = r.text("table", a.table) && r.texts("columns", a.columns) &&
                  r.u64("offset", a.offset) && r.u64("limit", a.limit) &&
                  r.order("order", a.order) && r.filters("filters", a.filters);
  return result(r, ok, std::move(call));
}

Extraction extract_update(ArgReader& r) {
  UpdateCall call;
  const bool ok = r.text("table", call.table) && r.texts("list", call.list);
  return result(r, ok, std::move(call));
}

Extraction extract_remove(ArgReader& r) {
  RemoveCall call;
  const bool ok = r.text("table", call.table);
  return result(r, ok, std::move(call));
}

Extraction extract_export(ArgReader& r) {
  ExportCall call;
  auto& a = call.args;
  // Unlike select, limit is read before offset here, so when both are bad the rejection names
  // "limit". The five plain keys come first, then the optional ones, whose fields stay nullopt
  // when absent.
  const bool ok = r.text("filename", a.filename) && r.text("table", a.table) &&
                  r.texts("columns", a.columns) && r.u64("limit", a.limit) &&
                  r.u64("offset", a.offset) && r.optional_text("encoding", a.encoding) &&
                  r.optional_text("lineEnding", a.line_ending) &&
                  r.optional_boolean("quoteAll", a.quote_all) && r.optional_boolean("bom", a.bom) &&
                  r.optional_boolean("all", a.all) && r.optional_ids("ids", a.ids);
  return result(r, ok, std::move(call));
}

Extraction extract_to_file_base(ArgReader& r) {
  ToFileBaseCall call;
  const bool ok = r.text("file", call.file);
  return result(r, ok, std::move(call));
}

Extraction extract_table_name_change(ArgReader& r) {
  TableNameChangeCall call;
  const bool ok = r.text("old", call.old_name) && r.text("new", call.new_name);
  return result(r, ok, std::move(call));
}

Extraction extract_query_console(ArgReader& r) {
  QueryConsoleCall call;
  const bool ok =
      r.text("query", call.query) && r.optional_boolean("withChanges", call.with_changes);
  return result(r, ok, std::move(call));
}

// Pairs a name with a plain function pointer so the table can be constexpr; the keyless commands'
// lambdas capture nothing, so they convert to that pointer.
struct Entry {
  std::string_view name;
  Extraction (*extract)(ArgReader&);
};

// The commands without keys read nothing, so even a bytes payload reaches their bodies.
constexpr Entry kTable[] = {
    {"invoke_init", [](ArgReader&) -> Extraction { return CommandCall{InitCall{}}; }},
    {"invoke_open", extract_open},
    {"invoke_create_sheet", extract_create_sheet},
    {"invoke_info", extract_info},
    {"invoke_select", extract_select},
    {"invoke_update", extract_update},
    {"invoke_remove", extract_remove},
    {"invoke_export", extract_export},
    {"invoke_to_file_base", extract_to_file_base},
    {"invoke_to_memory_base",
     [](ArgReader&) -> Extraction { return CommandCall{ToMemoryBaseCall{}}; }},
    {"invoke_table_name_change", extract_table_name_change},
    {"invoke_query_console", extract_query_console},
    {"invoke_query_console_stop",
     [](ArgReader&) -> Extraction { return CommandCall{QueryConsoleStopCall{}}; }},
};

// Compares by position, so kTable must list the names in kCommandNames' order and have the same
// length. Adding a command to one list only, or reordering either, fails the static_assert below
// at compile time.
constexpr bool table_follows_names() {
  if (std::size(kTable) != kCommandNames.size()) return false;
  for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
    if (kTable[i].name != kCommandNames[i]) return false;
  }
  return true;
}
static_assert(table_follows_names(), "every command name has exactly one extractor");

}  // namespace

// Exact comparison against each name, so "Invoke_init" or a name with a trailing blank is not a
// command.
bool is_command_name(std::string_view command) {
  for (const auto name : kCommandNames) {
    if (name == command) return true;
  }
  return false;
}

// The reader is built only for a known name. An unknown name gives nullopt, which is kept apart
// from a rejection string, so "no such command" differs from "bad arguments".
std::optional<Extraction> extract_command(std::string_view command, const json* args) {
  for (const auto& entry : kTable) {
    if (entry.name != command) continue;
    ArgReader reader(command, args);
    return entry.extract(reader);
  }
  return std::nullopt;
}

}  // namespace gridlark
