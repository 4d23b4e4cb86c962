#include "invoke/import/table_shape.h"

#include <optional>
#include <vector>

#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// The column definition that SQLite splices into the stored CREATE text for an
// "ALTER TABLE ... ADD COLUMN <definition>;": the text after ADD COLUMN, its semicolon dropped.
std::string_view column_definition(std::string_view alter_sql) {
  constexpr std::string_view kAdd = " ADD COLUMN ";
  std::string_view definition = alter_sql.substr(alter_sql.find(kAdd) + kAdd.size());
  while (!definition.empty() && (definition.back() == ';' || definition.back() == ' ')) {
    definition.remove_suffix(1);
  }
  return definition;
}

struct SchemaEntry {
  std::string type;
  std::string name;
  sqlite3_int64 rowid = 0;
};

// The schema entries that name `table` (its own, its indexes', its triggers'), and the
// AUTOINCREMENT bookkeeping table's; nullopt when they cannot be read.
std::optional<std::vector<SchemaEntry>> schema_entries(sqlite3* db, std::string_view schema,
                                                       std::string_view table) {
  std::vector<SchemaEntry> entries;
  const std::string sql = "SELECT type, name, rowid FROM " + std::string(schema) +
                          ".sqlite_master WHERE tbl_name = " + quote_literal(table) +
                          " COLLATE NOCASE OR name = 'sqlite_sequence'";
  const Status read = read_rows(db, sql, [&](sqlite3_stmt* stmt) {
    entries.push_back({std::string(column_text(stmt, 0)), std::string(column_text(stmt, 1)),
                       sqlite3_column_int64(stmt, 2)});
    return Status::ok();
  });
  if (!read) return std::nullopt;
  return entries;
}

// Only the three fixed columns and no row.
bool is_empty_and_narrow(sqlite3* db, std::string_view table) {
  StatementHandle stmt;
  if (!compile_one(db, "SELECT * FROM " + quote_identifier(table), stmt) || !stmt) return false;
  if (sqlite3_column_count(stmt.get()) != 3) return false;
  return sqlite3_step(stmt.get()) == SQLITE_DONE;
}

// The table and its three base indexes, nothing else; the bookkeeping table made before it.
bool is_as_created(sqlite3* db, std::string_view table) {
  const auto entries = schema_entries(db, "main", table);
  if (!entries) return false;
  const std::string t(table);
  const std::vector<std::string> expected = {t, t + "_index", t + "_ordinal_index",
                                             t + "_deleted_at_index"};
  std::size_t matched = 0;
  sqlite3_int64 table_rowid = -1;
  sqlite3_int64 sequence_rowid = -1;
  for (const SchemaEntry& entry : *entries) {
    if (entry.name == "sqlite_sequence") {
      sequence_rowid = entry.rowid;
      continue;
    }
    bool known = false;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (entry.name == expected[k] && entry.type == (k == 0 ? "table" : "index")) known = true;
    }
    if (!known) return false;
    if (entry.name == t) table_rowid = entry.rowid;
    ++matched;
  }
  if (matched != expected.size() || table_rowid < 0) return false;
  // The bookkeeping table comes into being with the first AUTOINCREMENT table, right after
  // it; making that table again would put it after the bookkeeping table.
  if (sequence_rowid < 0 || sequence_rowid > table_rowid) return false;
  // Temporary triggers on the table live in the temporary schema, which exists only once
  // something used it (reading it would bring it into being).
  if (sqlite3_db_filename(db, "temp") != nullptr) {
    const auto temp = schema_entries(db, "temp", table);
    if (!temp) return false;
    for (const SchemaEntry& entry : *temp) {
      if (entry.name != "sqlite_sequence") return false;
    }
  }
  return true;
}

}  // namespace

std::string import_table_sql(std::string_view table, std::uint32_t fields) {
  std::string sql = create_table_sql(table);
  // The column additions go in before the closing parenthesis, each after ", ".
  sql.resize(sql.size() - std::string_view(");").size());
  const auto add = [&](const std::string& alter_sql) {
    sql += ", ";
    sql += column_definition(alter_sql);
  };
  for (std::uint32_t n = 1; n <= fields; ++n) add(add_text_column_sql(table, n));
  for (std::uint32_t n = 1; n <= fields; ++n) add(add_real_column_sql(table, n, NameForm::bare));
  for (std::uint32_t n = 1; n <= fields; ++n) add(add_date_column_sql(table, n, NameForm::bare));
  sql += ");";
  return sql;
}

bool shape_import_table(sqlite3* db, std::string_view table, std::uint32_t fields) {
  if (sqlite3_get_autocommit(db) == 0) return false;
  if (!is_empty_and_narrow(db, table) || !is_as_created(db, table)) return false;
  if (!execute_one(db, "BEGIN")) return false;
  std::vector<std::string> statements = {"DROP TABLE " + quote_identifier(table),
                                         import_table_sql(table, fields)};
  for (std::string& index : creation_statements(table)) {
    if (index.rfind("CREATE INDEX", 0) == 0) statements.push_back(std::move(index));
  }
  if (execute_each(db, statements) && execute_one(db, "COMMIT")) return true;
  if (sqlite3_get_autocommit(db) == 0) (void)execute_one(db, "ROLLBACK");
  return false;
}

}  // namespace gridlark
