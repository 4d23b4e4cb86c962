/*
 * Collects, through SQLite's authorizer, the tables a statement writes while it is compiled. The
 * constructor installs authorize with the object as user data, and the destructor clears the
 * connection's authorizer. Only statements prepared while the object lives are seen;
 * written_tables_json then renders the set.
 */
#include "invoke/console/written_tables.h"

#include <string_view>

#include "invoke/sql/json_text.h"

namespace gridlark {

WrittenTables::WrittenTables(sqlite3* db) : db_(db) {
  sqlite3_set_authorizer(db_, &WrittenTables::authorize, this);
}

WrittenTables::~WrittenTables() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

// Always returns SQLITE_OK, so it never denies or hides anything and only records.
int WrittenTables::authorize(void* self, int action, const char* first, const char* second,
                             const char* /*database*/, const char* /*trigger*/) {
  // ALTER TABLE names the database first and the table second; every other writing action
  // names the table first.
  const char* table = nullptr;
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      table = first;
      break;
    case SQLITE_ALTER_TABLE:
      table = second;
      break;
    default:
      return SQLITE_OK;
  }
  if (table == nullptr) return SQLITE_OK;
  const std::string_view name(table);
  // Leaves out SQLite's own tables, such as sqlite_sequence.
  if (name.starts_with("sqlite_")) return SQLITE_OK;
  // The set drops duplicates: an UPDATE of t whose trigger inserts into t records t once.
  static_cast<WrittenTables*>(self)->names_.emplace(name);
  return SQLITE_OK;
}

// The set iterates in sorted order, so the array is sorted; an empty set gives "[]".
std::string written_tables_json(const std::set<std::string>& names) {
  std::string out = "[";
  bool first = true;
  for (const auto& name : names) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, name);
  }
  out.push_back(']');
  return out;
}

}  // namespace gridlark
