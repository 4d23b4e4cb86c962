#include "invoke/import/table_shape.h"

#include <vector>

#include "invoke/sheet/layout.h"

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

}  // namespace

std::string import_table_sql(std::string_view table, std::uint32_t fields) {
  std::string sql = create_table_sql(table);
  if (fields == 0) return sql;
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

Status create_import_table(const LockedConnection& locked, std::string_view table,
                           std::uint32_t fields) {
  std::vector<std::string> statements = creation_statements(table);
  statements.front() = import_table_sql(table, fields);
  if (Status settings = run_table_settings(locked); !settings) return settings;
  return execute_as_one(locked.db(), statements);
}

}  // namespace gridlark
