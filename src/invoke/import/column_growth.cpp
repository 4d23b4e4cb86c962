/*
 * Widens an import's sheet table up to a given field count and then publishes a new column
 * snapshot. A table with no known columns first tries one shaping step under a single lock hold.
 * Otherwise, or when that step fails, each column is added by its own statement under a separate
 * hold. The caller's snapshot is replaced only after every step has succeeded.
 */
#include "invoke/import/column_growth.h"

#include <memory>
#include <utility>

#include "invoke/import/table_shape.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

namespace {

// The first line's columns at once, under one hold.
bool shape_first_columns(const ConnectionHandle& conn, const std::string& table,
                         std::uint32_t fields) {
  auto locked = conn->lock_for_worker();
  return shape_import_table(locked.db(), table, fields);
}

}  // namespace

Status grow_import_columns(const ConnectionHandle& conn, const std::string& table,
                           ColumnSnapshot& columns, std::uint32_t fields) {
  const std::uint32_t known = columns->width();
  // A copy: rows already made keep sharing the old snapshot, and on any failure the copy is
  // dropped unpublished.
  auto next = std::make_shared<ColumnNames>(*columns);
  // If shaping returns false, control falls through to the loops with known still 0, so columns 1
  // to fields are added one by one.
  if (known == 0 && shape_first_columns(conn, table, fields)) {
    for (std::uint32_t n = 1; n <= fields; ++n) {
      next->text.push_back(text_column_name(n));
      next->real.push_back(real_column_name(n));
      next->date.push_back(date_column_name(n));
    }
    columns = std::move(next);
    return Status::ok();
  }
  const auto run = [&](const std::string& sql) {
    auto locked = conn->lock_for_worker();
    return execute_one(locked.db(), sql);
  };
  // For known 2 and fields 4: text columns 3 and 4, then real 3 and 4, then date 3 and 4. That is
  // six statements, and the first failure returns at once.
  for (std::uint32_t n = known + 1; n <= fields; ++n) {
    if (Status done = run(add_text_column_sql(table, n)); !done) return done;
    next->text.push_back(text_column_name(n));
  }
  for (std::uint32_t n = known + 1; n <= fields; ++n) {
    if (Status done = run(add_real_column_sql(table, n, NameForm::bare)); !done) return done;
    next->real.push_back(real_column_name(n));
  }
  for (std::uint32_t n = known + 1; n <= fields; ++n) {
    if (Status done = run(add_date_column_sql(table, n, NameForm::bare)); !done) return done;
    next->date.push_back(date_column_name(n));
  }
  columns = std::move(next);
  return Status::ok();
}

}  // namespace gridlark
