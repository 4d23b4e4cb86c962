#include "invoke/storage/switch.h"

#include <sqlite3.h>

#include <memory>
#include <string_view>

#include "common/nul_check.h"
#include "invoke/commands.h"
#include "invoke/sql/statement_rules.h"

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

}  // namespace

Status switch_storage(LockedConnection& locked, const std::string& target) {
  if (Status clean = refuse_nul(target); !clean) return clean;
  std::unique_ptr<Database> next;
  if (Status opened = Database::open(target, next); !opened) {
    const std::string message = to_valid_utf8(opened.message());
    if (is_cannot_open(message)) return Status::error(message + ": " + to_valid_utf8(target));
    return Status::error(message);
  }
  sqlite3* to = next->handle();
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
