// The tables that one console statement writes, as SQLite's authorizer names them while the
// statement is compiled: the rows it inserts, updates or deletes (also through triggers), and
// the tables it creates, alters or drops. The interface counts these as changed without
// guessing from the statement's text.
#pragma once

#include <sqlite3.h>

#include <set>
#include <string>

namespace gridlark {

// Collects while it lives: installed on the connection when made, removed when destroyed. The
// schema's own tables ("sqlite_master" and the like) are left out.
class WrittenTables {
 public:
  explicit WrittenTables(sqlite3* db);
  ~WrittenTables();
  WrittenTables(const WrittenTables&) = delete;
  WrittenTables& operator=(const WrittenTables&) = delete;

  const std::set<std::string>& names() const { return names_; }

 private:
  static int authorize(void* self, int action, const char* first, const char* second,
                       const char* database, const char* trigger);

  sqlite3* db_;
  std::set<std::string> names_;
};

// The names as a JSON array of strings, in name order.
std::string written_tables_json(const std::set<std::string>& names);

}  // namespace gridlark
