/*
 * Inspects a connection after it has been opened. The VFS check runs for every target. The URI
 * parameter checks run only for names beginning with "file:", and they read the parameters back
 * from the file name SQLite keeps for the main database.
 */
#include "invoke/storage/uri_target.h"

#include <string_view>

#include "invoke/sql/statement_rules.h"

namespace gridlark {

namespace {

Status refused(const std::string& target, std::string_view why) {
  return Status::error("unable to use " + to_valid_utf8(target) + ": " + std::string(why));
}

}  // namespace

Status refuse_unsafe_target(sqlite3* db, const std::string& target) {
  sqlite3_vfs* used = nullptr;
  // sqlite3_vfs_find(nullptr) gives the default VFS, so a failed query or any other VFS is
  // refused.
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &used) != SQLITE_OK ||
      used != sqlite3_vfs_find(nullptr)) {
    return refused(target, "a database file name may not choose another VFS");
  }
  // Only a name that SQLite reads as a URI carries parameters.
  if (std::string_view(target).substr(0, 5) != "file:") return Status::ok();
  const char* file = sqlite3_db_filename(db, "main");
  // An in-memory or temporary database reports no file name here.
  if (file == nullptr || *file == '\0') {
    return refused(target, "the URI names no database file");
  }
  if (sqlite3_uri_boolean(file, "nolock", 0) != 0) {
    return refused(target, "a database file name may not switch locking off");
  }
  if (sqlite3_uri_boolean(file, "immutable", 0) != 0) {
    return refused(target, "a database file name may not declare the file immutable");
  }
  return Status::ok();
}

}  // namespace gridlark
