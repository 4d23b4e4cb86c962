// invoke_info: a sheet's live row count and its field columns, under the connection lock.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "invoke/commands.h"
#include "invoke/sql/json_text.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// The fixed and typed columns are the table's own bookkeeping; what is left are the fields.
bool is_field_column(std::string_view name) {
  // Matching is by prefix and suffix, so col_3 is a field, while col_3_real, col_3_date and any
  // name starting with id, ordinal or deleted_at are not.
  return !(name.starts_with("id") || name.starts_with("ordinal") ||
           name.starts_with("deleted_at") || name.ends_with("_real") || name.ends_with("_date"));
}

}  // namespace

Answer invoke_info(DbManager& db, const std::string& table) {
  sqlite3_int64 total = 0;
  std::vector<std::string> names;
  {
    // The lock covers only the two reads; the JSON is built after the block has released it.
    auto locked = db.conn->lock();
    const std::string quoted = quote_identifier(table);
    const Status counted =
        read_rows(locked.db(), "SELECT COUNT(*) FROM " + quoted + " WHERE deleted_at IS NULL;",
                  [&](sqlite3_stmt* stmt) {
                    total = sqlite3_column_int64(stmt, 0);
                    return Status::ok();
                  });
    if (!counted) return Answer::reject(counted.message());
    const Status listed =
        read_rows(locked.db(), "PRAGMA table_info(" + quoted + ");", [&](sqlite3_stmt* stmt) {
          // The name column is found by its header on each row, not by position. When it is
          // missing, the error ends the read and the call is rejected.
          int name_index = -1;
          for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (std::string_view(sqlite3_column_name(stmt, i)) == "name") name_index = i;
          }
          if (name_index < 0) return Status::error("PRAGMA table_info answered no name column");
          names.emplace_back(column_text(stmt, name_index));
          return Status::ok();
        });
    if (!listed) return Answer::reject(listed.message());
  }
  // For 5 live rows and fields col_1, col_2 this gives {"total":5,"columns":["col_1","col_2"]}, in
  // the table's column order.
  std::string json = "{\"total\":" + std::to_string(total) + ",\"columns\":[";
  bool first = true;
  for (const auto& name : names) {
    if (!is_field_column(name)) continue;
    if (!first) json.push_back(',');
    first = false;
    append_json_string(json, name);
  }
  json.append("]}");
  return Answer::json(std::move(json));
}

}  // namespace gridlark
