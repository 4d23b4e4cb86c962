// The one invoke handler: picks a command by its exact name, extracts its arguments by key in
// the command's order (the first failing key rejects the request and nothing else happens),
// runs the body and answers.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db_manager/db_manager.h"
#include "invoke/answer.h"
#include "invoke/event_sink.h"

namespace gridlark {

struct Request {
  std::string_view command;
  // The arguments; nullptr when the call carried raw bytes instead of JSON.
  const nlohmann::json* args = nullptr;
  DbManager* db = nullptr;
  WindowRef window;  // the calling window (its events go to every window)
  // A console query's ticket, drawn from the connection's stops when it was sent (0: drawn
  // when it runs).
  std::uint64_t console_ticket = 0;
};

// nullopt: not one of the program's commands (the layer answers "Command <name> not found").
// A command that runs out of memory is rejected with out_of_memory_text.
std::optional<Answer> command_dispatcher(const Request& request);

// The stop of a console query runs as soon as it is sent, not in turn behind the query it
// stops: it takes no lock and waits for nothing.
bool runs_at_once(std::string_view command);
// Whether `command` is the console query, which draws a ticket when it is sent.
bool is_console_query(std::string_view command);

// "out of memory: the answer of <command> is too large to build".
std::string out_of_memory_text(std::string_view command);

}  // namespace gridlark
