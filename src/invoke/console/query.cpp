#include "invoke/console/query.h"

#include <string_view>

#include "invoke/commands.h"
#include "invoke/page/positions.h"
#include "invoke/sql/json_text.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

void append_console_value(std::string& out, sqlite3_stmt* stmt, int index) {
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_NULL:
      out.append("\"\"");
      return;
    case SQLITE_INTEGER:
      out.push_back('"');
      out.append(std::to_string(sqlite3_column_int64(stmt, index)));
      out.push_back('"');
      return;
    case SQLITE_FLOAT:
      out.push_back('"');
      out.append(positional_real(sqlite3_column_double(stmt, index)));
      out.push_back('"');
      return;
    case SQLITE_TEXT: {
      append_json_string(out, column_text(stmt, index));
      return;
    }
    default: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, index));
      out.append("\"[");
      for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out.append(", ");
        out.append(std::to_string(static_cast<unsigned>(bytes[i])));
      }
      out.append("]\"");
      return;
    }
  }
}

Answer invoke_query_console(DbManager& db, const std::string& query) {
  std::string json = "[";
  bool first_row = true;
  Status ran = Status::ok();
  {
    auto locked = db.conn->lock();
    sqlite3* connection = locked.db();
    StatementHandle stmt;
    ran = compile_one(connection, query, stmt);
    if (ran) {
      const int columns = stmt != nullptr ? sqlite3_column_count(stmt.get()) : 0;
      ran = step_rows(connection, stmt.get(), [&](sqlite3_stmt* row) {
        if (!first_row) json.push_back(',');
        first_row = false;
        json.push_back('[');
        for (int i = 0; i < columns; ++i) {
          if (i > 0) json.push_back(',');
          append_console_value(json, row, i);
        }
        json.push_back(']');
        return Status::ok();
      });
    }
    // The statement may have changed any table, or ended a transaction that held changes.
    forget_positions(connection);
  }
  if (!ran) return Answer::reject(ran.message());
  json.push_back(']');
  return Answer::json(std::move(json));
}

}  // namespace gridlark
