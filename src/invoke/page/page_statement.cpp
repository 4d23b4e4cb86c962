/*
 * Builds the page statement's text from SelectArgs in parts that other ways reuse, and compiles it
 * with the filter values bound. Table and column names go through quote_identifier, filter
 * operators and sort directions are inserted as given, and values enter only as numbered
 * parameters bound by compile_page_statement.
 */
#include "invoke/page/page_statement.h"

#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

// Parameter numbers follow filter order from 1, matching values[i] bound to ?i+1; filters on a
// with = and b with > give a = ?1 AND b > ?2, each name as quote_identifier writes it.
std::string filter_conditions(const SelectArgs& args) {
  std::string sql;
  for (std::size_t i = 0; i < args.filters.size(); ++i) {
    if (i > 0) sql += " AND ";
    sql += quote_identifier(args.filters[i].column) + " " + args.filters[i].op + " ?" +
           std::to_string(i + 1);
  }
  return sql;
}

std::string select_list(const SelectArgs& args) {
  std::string sql = "SELECT id, ordinal";
  for (const auto& column : args.columns) {
    sql += ", ";
    sql += quote_identifier(column);
  }
  return sql;
}

// Both branches end in deleted_at IS NULL, so only live rows are selected; count_filtered reuses
// this clause to count exactly what the page statement pages.
std::string where_clause(const SelectArgs& args) {
  std::string sql = " FROM " + quote_identifier(args.table);
  if (args.filters.empty()) {
    sql += " WHERE deleted_at IS NULL";
  } else {
    sql += " WHERE " + filter_conditions(args) + " AND deleted_at IS NULL";
  }
  return sql;
}

std::string page_tail(const SelectArgs& args) {
  std::string sql = where_clause(args);
  // Without a requested order, rows follow ordinal alone, and rows tied on ordinal come in
  // whatever order SQLite yields, which is why SheetPositions records ordinal_ties.
  if (args.order.empty()) {
    sql += " ORDER BY ordinal";
  } else {
    sql += " ORDER BY ";
    bool first = true;
    for (const auto& [column, direction] : args.order) {
      if (!first) sql += ", ";
      first = false;
      sql += quote_identifier(column) + " " + direction;
    }
  }
  // A limit of 0 adds no bounds: the whole selection is read.
  if (args.limit > 0) sql += limit_offset_clause(args.limit, args.offset);
  return sql;
}

std::string page_sql(const SelectArgs& args) { return select_list(args) + page_tail(args); }

Result<StatementHandle> compile_page_statement(const LockedConnection& locked,
                                               const std::string& sql,
                                               const std::vector<std::string>& values) {
  sqlite3* db = locked.db();
  // Passing -1 only reads the current setting into was; it is restored right after compiling,
  // before the result is checked, so a failed compile leaves the connection as it was.
  int was = 0;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, -1, &was);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  StatementHandle stmt;
  Status compiled = compile_one(db, sql, stmt, Parameters::allowed);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, was, nullptr);
  if (!compiled) return compiled;
  // SQLITE_STATIC means the strings are not copied: values must stay alive and unchanged until the
  // statement has finished stepping.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int rc = sqlite3_bind_text64(stmt.get(), static_cast<int>(i + 1), values[i].data(),
                                       values[i].size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) return Status::error(error_text(db, rc));
  }
  return stmt;
}

}  // namespace gridlark
