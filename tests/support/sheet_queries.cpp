/*
 * Reads single query values for tests, either directly over the DbManager's locked SQLite
 * connection or through the driver's invoke_query_console command, and lists a folder's entry
 * names.
 */
#include "support/sheet_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "common/native_path.h"

namespace gridlark::test {

std::string scalar(DbManager& db, const std::string& sql) {
  // The lock is held until return, across prepare, step and finalize.
  auto locked = db.conn->lock();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(locked.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    return std::string("error: ") + sqlite3_errmsg(locked.db());
  }
  std::string value = "<no row>";
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    value = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(stmt);
  return value;
}

std::string scalar(DriverProcess& d, const std::string& sql) {
  const nlohmann::json rows = d.ok("invoke_query_console", {{"query", sql}});
  // An empty answer or an empty first row reads as "<no row>".
  if (!rows.is_array() || rows.empty() || rows[0].empty()) return "<no row>";
  return rows[0][0].get<std::string>();
}

std::vector<std::string> folder_entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(native_path(path))) {
    names.push_back(utf8_path(entry.path().filename()));
  }
  // Sorted, because directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace gridlark::test
