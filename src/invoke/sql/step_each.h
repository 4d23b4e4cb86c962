// step_rows for the scans that visit every row of a sheet: the visitor is a template argument,
// called inline instead of through a std::function (a million calls per scan), and it may end
// the scan early by answering false. The statement is reset in every case.
#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>

#include "common/status.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

// Steps `stmt` (compiled and bound), handing each row to `on_row` until it answers false or
// the rows end; a failed step fails with its error text.
template <typename OnRow>
Status step_each(sqlite3* db, sqlite3_stmt* stmt, OnRow&& on_row) {
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      if (on_row(stmt)) continue;
      break;
    }
    if (rc == SQLITE_DONE) break;
    std::string text = error_text(db, rc);
    sqlite3_reset(stmt);
    return Status::error(std::move(text));
  }
  sqlite3_reset(stmt);
  return Status::ok();
}

}  // namespace gridlark
