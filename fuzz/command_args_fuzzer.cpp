// Arbitrary JSON as the arguments of every command. Properties: extraction never crashes; a
// rejection names the command and reads as the framework's wrapper, in valid UTF-8 (it travels
// to the page as a JSON text); an accepted request, written back as JSON, is accepted again
// with the same values; a raw-bytes call of a command with keys is refused for its first key.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "common/process_arguments.h"
#include "fuzz_check.h"
#include "invoke/command/command_list.h"

namespace {

using gridlark::fuzz::check;
using nlohmann::json;

json filters_json(const std::vector<gridlark::Filter>& filters) {
  json out = json::array();
  for (const auto& f : filters)
    out.push_back({{"column", f.column}, {"operator", f.op}, {"value", f.value}});
  return out;
}

template <typename T>
void put_optional(json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

// The request that the page would send for `call`.
json to_json(const gridlark::ExtractedCommand& call) {
  return std::visit(
      [](const auto& c) -> json {
        using Call = std::decay_t<decltype(c)>;
        using namespace gridlark;
        if constexpr (std::is_same_v<Call, InitCall> || std::is_same_v<Call, ToMemoryBaseCall> ||
                      std::is_same_v<Call, QueryConsoleStopCall>) {
          return json::object();
        } else if constexpr (std::is_same_v<Call, OpenCall> ||
                             std::is_same_v<Call, ToFileBaseCall>) {
          return {{"file", c.file}};
        } else if constexpr (std::is_same_v<Call, CreateSheetCall>) {
          return {{"column", c.column}, {"record", c.record}};
        } else if constexpr (std::is_same_v<Call, InfoCall> || std::is_same_v<Call, RemoveCall>) {
          return {{"table", c.table}};
        } else if constexpr (std::is_same_v<Call, SelectCall>) {
          return {{"table", c.args.table},   {"columns", c.args.columns},
                  {"offset", c.args.offset}, {"limit", c.args.limit},
                  {"order", c.args.order},   {"filters", filters_json(c.args.filters)}};
        } else if constexpr (std::is_same_v<Call, UpdateCall>) {
          return {{"table", c.table}, {"list", c.list}};
        } else if constexpr (std::is_same_v<Call, ExportCall>) {
          const auto& a = c.args;
          json out = {{"filename", a.filename},
                      {"table", a.table},
                      {"columns", a.columns},
                      {"limit", a.limit},
                      {"offset", a.offset}};
          put_optional(out, "encoding", a.encoding);
          put_optional(out, "lineEnding", a.line_ending);
          put_optional(out, "quoteAll", a.quote_all);
          put_optional(out, "bom", a.bom);
          put_optional(out, "all", a.all);
          return out;
        } else if constexpr (std::is_same_v<Call, TableNameChangeCall>) {
          return {{"old", c.old_name}, {"new", c.new_name}};
        } else {
          static_assert(std::is_same_v<Call, QueryConsoleCall>);
          return {{"query", c.query}};
        }
      },
      call);
}

void check_rejection(std::string_view command, const std::string& text) {
  check(text.rfind("invalid args `", 0) == 0, "a rejection starts with the wrapper");
  check(text.find("` for command `" + std::string(command) + "`: ") != std::string::npos,
        "a rejection names its command");
  check(gridlark::is_valid_utf8(text), "a rejection is valid UTF-8");
}

void run_one(std::string_view command, const json* args) {
  auto extraction = gridlark::extract_command(command, args);
  check(extraction.has_value(), "every table name is known");
  if (!*extraction) {
    check_rejection(command, extraction->status().message());
    return;
  }
  const json again = to_json(extraction->value());
  auto second = gridlark::extract_command(command, &again);
  check(second.has_value() && second->is_ok(),
        "an accepted request written back is accepted again");
  check(to_json(second->value()) == again, "an accepted request keeps its values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json args = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    // Not JSON: stands for a raw-bytes call.
    for (auto command : gridlark::kCommandNames) {
      auto extraction = gridlark::extract_command(command, nullptr);
      check(extraction.has_value(), "every table name is known");
      if (!*extraction) {
        const std::string& rejection = extraction->status().message();
        check_rejection(command, rejection);
        check(rejection.find("but the IPC call used a bytes payload") != std::string::npos,
              "a bytes payload is named as such");
      } else {
        check(command == "invoke_init" || command == "invoke_to_memory_base" ||
                  command == "invoke_query_console_stop",
              "only the commands without keys accept a bytes payload");
      }
    }
    return 0;
  }
  for (auto command : gridlark::kCommandNames) run_one(command, &args);
  // A value that is not an object also goes under one of the keys (picked by the input's
  // length), so that deep values reach the key readers without the fuzzer first finding the
  // surrounding object.
  if (!args.is_object()) {
    static constexpr const char* kKeys[] = {"file",  "table",   "columns", "offset",
                                            "order", "filters", "quoteAll"};
    json one = {{"table", "t"},   {"columns", json::array()}, {"offset", 0},
                {"limit", 0},     {"order", json::object()},  {"filters", json::array()},
                {"filename", "f"}};
    one[kKeys[size % std::size(kKeys)]] = args;
    for (auto command : gridlark::kCommandNames) run_one(command, &one);
  }
  return 0;
}
