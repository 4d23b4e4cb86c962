// The one invoke handler: picks a command by its exact name, extracts its arguments by key in
// the command's order (the first failing key rejects the request and nothing else happens),
// runs the body and answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "invoke/answer.h"
#include "invoke/command/request.h"

namespace gridlark {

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
