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

Status run_list(const LockedConnection& locked, const std::vector<std::string>& list) {
  sqlite3* db = locked.db();
  if (Status opened = execute_one(db, kSavepoint); !opened) return opened;
  for (const auto& sql : list) {
    if (Status done = execute_one(db, sql); !done) {
      // A list entry may itself have ended the transaction (COMMIT, ROLLBACK); then the
      // savepoint is gone and there is nothing left to undo.
      if (sqlite3_get_autocommit(db) == 0) {
        (void)execute_one(db, kRollback);
        (void)execute_one(db, kRelease);
      }
      return done;
    }
  }
  if (sqlite3_get_autocommit(db) != 0) return Status::ok();
  return execute_one(db, kRelease);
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
