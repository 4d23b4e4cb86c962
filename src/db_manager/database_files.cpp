/*
 * Tells whether writing a path would write a working database's file or one of SQLite's companion
 * files, comparing files through same_place.
 */
#include "db_manager/database_files.h"

#include <string_view>

#include "common/file_identity.h"
#include "common/native_path.h"

namespace gridlark {

DatabaseFilePart database_file_part(const std::string& target, const std::string& database) {
  if (database.empty()) return DatabaseFilePart::none;
  if (same_place(native_path(target), native_path(database))) return DatabaseFilePart::database;
  // Example: for "data.db" the files checked are "data.db-wal", "data.db-journal" and
  // "data.db-shm".
  for (const std::string_view suffix : {"-wal", "-journal", "-shm"}) {
    if (same_place(native_path(target), native_path(database + std::string(suffix)))) {
      return DatabaseFilePart::companion;
    }
  }
  return DatabaseFilePart::none;
}

std::string database_file_name(sqlite3* db) {
  const char* name = sqlite3_db_filename(db, "main");
  return name != nullptr ? name : "";
}

}  // namespace gridlark
