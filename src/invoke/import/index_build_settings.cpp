#include "invoke/import/index_build_settings.h"

#include <optional>
#include <string>
#include <string_view>

#include "invoke/sql/statement_rules.h"

namespace gridlark {

namespace {

// The first column of the one row that `sql` answers, or nullopt.
std::optional<std::int64_t> pragma_value(sqlite3* db, std::string_view sql) {
  std::optional<std::int64_t> value;
  const Status read = read_rows(db, sql, [&](sqlite3_stmt* stmt) {
    value = sqlite3_column_int64(stmt, 0);
    return Status::ok();
  });
  return read ? value : std::nullopt;
}

}  // namespace

IndexBuildSettings::IndexBuildSettings(sqlite3* db) : db_(db) {
  if (sqlite3_get_autocommit(db_) == 0) return;
  // Reading the temporary schema would bring it into being, and the switch would then reset
  // every schema of the connection, so that the next statement reparses every sheet's; a
  // temporary schema not yet made holds nothing.
  const bool temp_made = sqlite3_db_filename(db_, "temp") != nullptr;
  const auto temp_objects =
      temp_made ? pragma_value(db_, "SELECT count(*) FROM temp.sqlite_master") : 0;
  const auto temp_store = pragma_value(db_, "PRAGMA temp_store");
  const auto cache_size = pragma_value(db_, "PRAGMA cache_size");
  if (temp_objects != 0 || !temp_store || !cache_size) return;
  if (!execute_one(db_, "PRAGMA temp_store = FILE")) return;
  temp_store_ = *temp_store;
  cache_size_ = *cache_size;
  switched_ = true;
  (void)execute_one(db_, "PRAGMA cache_size = " + std::to_string(kSortingCacheSize));
}

IndexBuildSettings::~IndexBuildSettings() {
  if (!switched_) return;
  (void)execute_one(db_, "PRAGMA cache_size = " + std::to_string(cache_size_));
  (void)execute_one(db_, "PRAGMA temp_store = " + std::to_string(temp_store_));
}

}  // namespace gridlark
