// invoke_update, invoke_remove and invoke_table_name_change: the short commands that change a
// sheet, each under the connection lock for its whole body.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "invoke/commands.h"
#include "invoke/page/page_cache.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// The grid sends one user action's statements together and keeps them pending when the call
// is rejected; running them inside a savepoint makes a rejection leave nothing of the list
// applied, so applying again never runs a statement twice.
constexpr std::string_view kSavepoint = "SAVEPOINT gridlark_update";
constexpr std::string_view kRelease = "RELEASE gridlark_update";
constexpr std::string_view kRollback = "ROLLBACK TO gridlark_update";

// Undoes what the list did after a failure. A savepoint that began the transaction took it
// with it when its RELEASE (the commit) failed, a full disk being the usual cause; only a
// ROLLBACK ends that transaction, and without one every later statement would run inside it and
// never be committed. Inside a transaction that the console opened only the savepoint's part is
// undone, and the console's transaction stays as it was.
void undo_list(sqlite3* db, bool began_transaction) {
  // An entry may itself have ended the transaction (COMMIT, ROLLBACK), or SQLite rolled it back
  // on the failure; then there is nothing left to undo.
  if (sqlite3_get_autocommit(db) != 0) return;
  if (began_transaction) {
    (void)execute_one(db, "ROLLBACK");
    return;
  }
  (void)execute_one(db, kRollback);
  (void)execute_one(db, kRelease);
}

Status run_list(const LockedConnection& locked, const std::vector<std::string>& list) {
  sqlite3* db = locked.db();
  const bool began_transaction = sqlite3_get_autocommit(db) != 0;
  if (Status opened = execute_one(db, kSavepoint); !opened) return opened;
  Status done = Status::ok();
  for (const auto& sql : list) {
    done = execute_one(db, sql);
    if (!done) break;
  }
  if (done && sqlite3_get_autocommit(db) != 0) return done;
  if (done) done = execute_one(db, kRelease);
  if (!done) undo_list(db, began_transaction);
  return done;
}

}  // namespace

Answer invoke_update(DbManager& db, const std::string& /*table*/,
                     const std::vector<std::string>& list) {
  auto locked = db.conn->lock();
  if (list.empty()) return Answer::null();
  const Status ran = run_list(locked, list);
  forget_positions(locked);
  return Answer::from(ran);
}

Answer invoke_remove(DbManager& db, const std::string& table) {
  auto locked = db.conn->lock();
  const Status dropped =
      execute_one(locked.db(), "DROP TABLE IF EXISTS " + quote_identifier(table) + ";");
  // The sheet's pages are given back at once rather than kept as free pages of the database.
  // Failing to (a full disk in file mode) loses nothing: they stay free for later rows.
  // The pragma steps once per page it gives back.
  if (dropped) {
    (void)read_rows(locked.db(), "PRAGMA incremental_vacuum",
                    [](sqlite3_stmt*) { return Status::ok(); });
  }
  forget_positions(locked);
  return Answer::from(dropped);
}

Answer invoke_table_name_change(DbManager& db, const std::string& old_name,
                                const std::string& new_name) {
  auto locked = db.conn->lock();
  const Status renamed =
      execute_one(locked.db(), "ALTER TABLE " + quote_identifier(old_name) + " RENAME TO " +
                                   quote_identifier(new_name) + ";");
  forget_positions(locked);
  return Answer::from(renamed);
}

}  // namespace gridlark
