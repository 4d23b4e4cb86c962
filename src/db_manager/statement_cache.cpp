/*
 * Keeps compiled statements in a list, most recently used first. A hit moves its entry to the
 * front and resets it; a miss compiles the text and drops the last entry when the list is full.
 */
#include "db_manager/statement_cache.h"

#include <climits>

namespace gridlark {

sqlite3_stmt* StatementCache::acquire(sqlite3* db, std::string_view sql) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->sql == sql) {
      entries_.splice(entries_.begin(), entries_, it);
      sqlite3_stmt* stmt = entries_.front().statement.get();
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      return stmt;
    }
  }
  // sqlite3_prepare_v3 takes the length as an int, so longer text is answered with nullptr.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  if (entries_.size() >= kCapacity) entries_.pop_back();
  entries_.push_front(Entry{std::string(sql), StatementHandle(raw)});
  return raw;
}

}  // namespace gridlark
