// The files of a working database kept in a file: the database file itself and the ones SQLite
// keeps beside it while it works (its write-ahead log, its rollback journal and the log's
// shared-memory index), each named after the database file with a suffix. Writing any of them
// from outside destroys the database.
#pragma once

#include <sqlite3.h>

#include <string>

namespace gridlark {

enum class DatabaseFilePart { none, database, companion };

// Which file of the database `database` (a path; empty for a database in memory) writing to
// `target` would write. Files are compared, not spellings (see same_place).
DatabaseFilePart database_file_part(const std::string& target, const std::string& database);

// The file of the connection's main database, or "" when it lives in memory.
std::string database_file_name(sqlite3* db);

}  // namespace gridlark
