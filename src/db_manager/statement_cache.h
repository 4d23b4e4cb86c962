// The connection's cache of prepared statements, keyed by SQL text. Import batches reuse one
// INSERT text for thousands of rows; keeping it compiled saves a prepare per batch.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>

#include "db_manager/sqlite_handles.h"

namespace gridlark {

class StatementCache {
 public:
  // Sixteen covers every statement text that the running workers use at once (one insert
  // text per import width in flight) without keeping stale widths alive for long.
  static constexpr std::size_t kCapacity = 16;

  // Answers the compiled statement for `sql`, reset and with its bindings cleared, compiling
  // it on a miss (the least recently used entry is finalized when the cache is full). The
  // statement stays owned by the cache; it is valid until the next call or clear(). Answers
  // nullptr when compiling fails, with the error left on the connection.
  sqlite3_stmt* acquire(sqlite3* db, std::string_view sql);

  // Finalizes every cached statement; required before the connection closes.
  void clear() noexcept { entries_.clear(); }
  std::size_t size() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    std::string sql;
    StatementHandle statement;
  };
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace gridlark
