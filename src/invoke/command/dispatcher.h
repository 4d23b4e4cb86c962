// The one invoke handler: picks a command by its exact name, extracts its arguments by key in
// the command's order (the first failing key rejects the request and nothing else happens),
// runs the body and answers.
#pragma once

#include <nlohmann/json.hpp>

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
};

// nullopt: not one of the program's commands (the layer answers "Command <name> not found").
// A command that runs out of memory is rejected with out_of_memory_text.
std::optional<Answer> command_dispatcher(const Request& request);

// "out of memory: the answer of <command> is too large to build".
std::string out_of_memory_text(std::string_view command);

}  // namespace gridlark
