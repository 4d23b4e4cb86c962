// One request of the page as the dispatcher receives it: the command's name, its arguments and
// what the layer supplies beside them.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>

#include "common/fatal.h"
#include "db_manager/db_manager.h"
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

  // Every command but invoke_init runs on the managed DbManager; the layer always supplies it.
  DbManager& manager() const {
    require(db != nullptr, "a database command was dispatched without the DbManager");
    return *db;
  }
};

}  // namespace gridlark
