#include "invoke/storage/switch.h"

#include <sqlite3.h>

#include <memory>
#include <string_view>

#include "common/nul_check.h"
#include "db_manager/database_files.h"
#include "invoke/commands.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/storage/uri_target.h"

namespace gridlark {

namespace {

// Ends the backup on every path; sqlite3_backup_finish is safe to call once per backup.
struct BackupFinisher {
  void operator()(sqlite3_backup* backup) const noexcept { sqlite3_backup_finish(backup); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, BackupFinisher>;

// Database::open answers SQLite's message without its code; the cannot-open message is the
// one whose text is SQLite's generic text for that code, which is how it is told apart.
bool is_cannot_open(std::string_view message) { return message == sqlite3_errstr(SQLITE_CANTOPEN); }

// From the switch on, the file belongs to this program until it switches away or ends: in
// exclusive locking mode the first write transaction takes the file's exclusive lock and keeps
// it, so another program (or another instance of this one) can neither read a half-copied file
// nor copy its own database over this one's.
Status hold_file(sqlite3* db, const std::string& target) {
  if (Status mode = execute_one(db, "PRAGMA locking_mode = EXCLUSIVE"); !mode) {
    // The pragma answers the mode as a row.
    if (mode.message() != kExecuteReturnedResults) return mode;
  }
  if (Status begun = execute_one(db, "BEGIN EXCLUSIVE"); !begun) {
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
      return Status::error("the database file " + to_valid_utf8(target) +
                           " is in use by another program (" + begun.message() + ")");
    }
    return begun;
  }
  return execute_one(db, "COMMIT");
}

}  // namespace

Status switch_storage(LockedConnection& locked, const std::string& target) {
  if (Status clean = refuse_nul(target); !clean) return clean;
  // Closing the old connection would end the console's transaction and drop its changes; and
  // a transaction that has written keeps the backup from reading the database.
  if (sqlite3_get_autocommit(locked.db()) == 0) {
    return Status::error(std::string(kConsoleTransactionOpen));
  }
  Result<std::unique_ptr<Database>> opened = Database::open(target);
  if (!opened) {
    const std::string message = to_valid_utf8(opened.status().message());
    if (is_cannot_open(message)) return Status::error(message + ": " + to_valid_utf8(target));
    return Status::error(message);
  }
  std::unique_ptr<Database> next = std::move(opened).value();
  sqlite3* to = next->handle();
  if (Status safe = refuse_unsafe_target(to, target); !safe) return safe;
  const std::string file = database_file_name(to);
  if (!file.empty()) {
    // The name of a working database that was moved away leads elsewhere, or nowhere.
    const std::string working =
        database_has_moved(locked.db()) ? std::string() : database_file_name(locked.db());
    switch (database_file_part(file, working)) {
      case DatabaseFilePart::database:
        // Already the working database: copying it onto itself has nothing to add.
        return Status::ok();
      case DatabaseFilePart::companion:
        return Status::error("unable to use " + to_valid_utf8(target) +
                             ": it belongs to the working database");
      case DatabaseFilePart::none:
        break;
    }
    // Held before a page is copied: a file that another program holds is never written.
    if (Status held = hold_file(to, target); !held) return held;
  }
  {
    BackupHandle backup(sqlite3_backup_init(to, "main", locked.db(), "main"));
    if (backup == nullptr) return Status::error(error_text(to, sqlite3_extended_errcode(to)));
    // One step copies every page, so no other statement can slip between two partial steps.
    const int rc = sqlite3_backup_step(backup.get(), -1);
    const int finished = sqlite3_backup_finish(backup.release());
    if (rc != SQLITE_DONE) return Status::error(error_text(to, rc));
    if (finished != SQLITE_OK) return Status::error(error_text(to, finished));
  }
  // The old connection closes here: its statement cache is finalized first (Database's member
  // order), and the positions kept on it go with it.
  locked.replace(std::move(next));
  // With the old connection closed, so that its log cannot be confused with this one's. The
  // lock is held either way; a log that cannot be made leaves the rollback journal.
  if (!file.empty()) (void)execute_one(locked.db(), "PRAGMA journal_mode = WAL");
  return Status::ok();
}

Answer invoke_to_file_base(DbManager& db, const std::string& file) {
  auto locked = db.conn->lock();
  return Answer::from(switch_storage(locked, file));
}

Answer invoke_to_memory_base(DbManager& db) {
  auto locked = db.conn->lock();
  return Answer::from(switch_storage(locked, ":memory:"));
}

}  // namespace gridlark
