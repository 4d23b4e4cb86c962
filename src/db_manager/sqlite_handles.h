// Move-only owners of SQLite handles: a connection is closed and a statement finalized by its
// destructor, so no path forgets one.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace gridlark {

struct SqliteCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace gridlark
