/*
 * Builds the SQL text for a sheet's table, its three fixed indexes, and the per-field columns
 * col_n (TEXT), col_n_real (REAL) and col_n_date (INTEGER), and runs it on the locked connection.
 * create_sheet_table runs the settings block first, then the four creation statements as one unit,
 * a transaction or a savepoint of the console's. Field columns and indexes run one statement at a
 * time and stop at the first failure. NameForm chooses whether table and column names enter the
 * SQL quoted or as they are.
 */
#include "invoke/sheet/layout.h"

#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

std::string name_in(std::string_view name, NameForm form) {
  return form == NameForm::quoted ? quote_identifier(name) : std::string(name);
}

std::string add_column_sql(std::string_view table, const std::string& column, std::string_view type,
                           NameForm form) {
  return "ALTER TABLE " + name_in(table, form) + " ADD COLUMN " + name_in(column, form) + " " +
         std::string(type) + ";";
}

std::string index_sql(std::string_view table, const std::string& column, NameForm form) {
  // The index name is joined from the raw table and column names in either form, so table t and
  // column col_2_real give index_t_col_2_real; only the ON part follows `form`. IF NOT EXISTS
  // makes a repeated run a no-op once that name exists.
  return "CREATE INDEX IF NOT EXISTS index_" + std::string(table) + "_" + column + " ON " +
         name_in(table, form) + "(" + name_in(column, form) + ")";
}

}  // namespace

std::string text_column_name(std::uint32_t n) { return "col_" + std::to_string(n); }
std::string real_column_name(std::uint32_t n) { return text_column_name(n) + "_real"; }
std::string date_column_name(std::uint32_t n) { return text_column_name(n) + "_date"; }

std::string create_table_sql(std::string_view table) {
  // A row counts as live while deleted_at stays NULL, which is how the counting and position
  // queries elsewhere select rows.
  return "CREATE TABLE " + quote_identifier(table) +
         " (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER DEFAULT "
         "NULL);";
}

std::string id_index_sql(std::string_view table) {
  return "CREATE INDEX " + quote_identifier(std::string(table) + "_index") + " ON " +
         quote_identifier(table) + " (id);";
}

std::string ordinal_index_sql(std::string_view table) {
  return "CREATE INDEX " + quote_identifier(std::string(table) + "_ordinal_index") + " ON " +
         quote_identifier(table) + " (ordinal);";
}

std::string deleted_at_index_sql(std::string_view table) {
  return "CREATE INDEX " + quote_identifier(std::string(table) + "_deleted_at_index") + " ON " +
         quote_identifier(table) + " (deleted_at);";
}

std::string add_text_column_sql(std::string_view table, std::uint32_t n) {
  // The text column is quoted in every case; only the real and date columns take the caller's
  // form.
  return add_column_sql(table, text_column_name(n), "TEXT", NameForm::quoted);
}

std::string add_real_column_sql(std::string_view table, std::uint32_t n, NameForm form) {
  return add_column_sql(table, real_column_name(n), "REAL", form);
}

std::string add_date_column_sql(std::string_view table, std::uint32_t n, NameForm form) {
  return add_column_sql(table, date_column_name(n), "INTEGER", form);
}

std::string real_index_sql(std::string_view table, std::uint32_t n, NameForm form) {
  return index_sql(table, real_column_name(n), form);
}

std::string date_index_sql(std::string_view table, std::uint32_t n, NameForm form) {
  return index_sql(table, date_column_name(n), form);
}

Status run_table_settings(const LockedConnection& locked) {
  return run_batch(locked.db(), kTableSettingsBlock);
}

std::vector<std::string> creation_statements(std::string_view table) {
  return {create_table_sql(table), id_index_sql(table), ordinal_index_sql(table),
          deleted_at_index_sql(table)};
}

std::vector<std::string> field_column_statements(std::string_view table, std::uint32_t n) {
  return {add_text_column_sql(table, n), add_real_column_sql(table, n, NameForm::quoted),
          add_date_column_sql(table, n, NameForm::quoted)};
}

std::vector<std::string> field_index_statements(std::string_view table, std::uint32_t fields) {
  std::vector<std::string> statements;
  // Two indexes per field, so `fields` 0 gives an empty list.
  statements.reserve(2 * static_cast<std::size_t>(fields));
  for (std::uint32_t n = 1; n <= fields; ++n) {
    statements.push_back(real_index_sql(table, n, NameForm::quoted));
    statements.push_back(date_index_sql(table, n, NameForm::quoted));
  }
  return statements;
}

Status execute_each(sqlite3* db, const std::vector<std::string>& statements) {
  for (const auto& sql : statements) {
    // Without a transaction around them, statements run before a failing one stay applied.
    if (Status done = execute_one(db, sql); !done) return done;
  }
  return Status::ok();
}

Status execute_as_one(sqlite3* db, const std::vector<std::string>& statements) {
  // Inside a transaction that the console left open the unit is a savepoint of it.
  const bool nested = sqlite3_get_autocommit(db) == 0;
  if (Status begun = execute_one(db, nested ? "SAVEPOINT creation_group" : "BEGIN"); !begun) {
    return begun;
  }
  Status done = execute_each(db, statements);
  if (done) done = execute_one(db, nested ? "RELEASE creation_group" : "COMMIT");
  // A nested failure undoes only the savepoint's work and releases it, leaving the console's
  // transaction open. At top level, ROLLBACK runs only while a transaction is still open, as after
  // a failed statement or COMMIT. If SQLite already ended it, nothing more runs.
  if (!done && nested) {
    (void)execute_one(db, "ROLLBACK TO creation_group");
    (void)execute_one(db, "RELEASE creation_group");
  } else if (!done && sqlite3_get_autocommit(db) == 0) {
    (void)execute_one(db, "ROLLBACK");
  }
  return done;
}

Status create_sheet_table(const LockedConnection& locked, std::string_view table) {
  const auto statements = creation_statements(table);
  // The settings run before and outside the creation unit; when they fail, no creation statement
  // runs.
  if (Status settings = run_table_settings(locked); !settings) return settings;
  return execute_as_one(locked.db(), statements);
}

Status add_field_columns(const LockedConnection& locked, std::string_view table, std::uint32_t n) {
  return execute_each(locked.db(), field_column_statements(table, n));
}

Status create_field_indexes(const LockedConnection& locked, std::string_view table,
                            std::uint32_t fields) {
  return execute_each(locked.db(), field_index_statements(table, fields));
}

std::vector<std::string> import_index_statements(std::string_view table, std::uint32_t fields) {
  std::vector<std::string> statements;
  statements.reserve(2 * static_cast<std::size_t>(fields));
  // In the bare form all real indexes come before all date indexes: for 2 fields, col_1_real,
  // col_2_real, col_1_date, col_2_date.
  for (std::uint32_t n = 1; n <= fields; ++n) {
    statements.push_back(real_index_sql(table, n, NameForm::bare));
  }
  for (std::uint32_t n = 1; n <= fields; ++n) {
    statements.push_back(date_index_sql(table, n, NameForm::bare));
  }
  return statements;
}

Status create_import_indexes(const LockedConnection& locked, std::string_view table,
                             std::uint32_t fields) {
  return execute_each(locked.db(), import_index_statements(table, fields));
}

}  // namespace gridlark
