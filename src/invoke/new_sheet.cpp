#include "invoke/new_sheet.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "invoke/background_error.h"
#include "invoke/commands.h"
#include "invoke/sheet_layout.h"
#include "invoke/sql_text.h"
#include "invoke/statement_rules.h"
#include "invoke/table_name.h"
#include "invoke/workers.h"

namespace gridlark {

namespace {

constexpr std::string_view kOrdinalDecimals = ".000000";
constexpr std::string_view kEmptyCell = ", ''";

std::string rows_prefix(std::string_view table, std::uint32_t fields) {
  std::string sql = "INSERT INTO " + quote_identifier(table) + " (ordinal";
  for (std::uint32_t n = 1; n <= fields; ++n) {
    sql += ", ";
    sql += quote_identifier(text_column_name(n));
  }
  sql += ") VALUES ";
  return sql;
}

// Sum of the decimal digit counts of 1..rows.
std::uint64_t digits_of_one_to(std::uint64_t rows) {
  std::uint64_t total = 0;
  std::uint64_t low = 1;
  for (std::uint64_t digits = 1; low <= rows; ++digits, low *= 10) {
    const std::uint64_t high = std::min(rows, low * 10 - 1);
    total += (high - low + 1) * digits;
  }
  return total;
}

enum class OnFailure { keep, drop };

// Runs one step under its own hold of the lock; on failure after the table was made, drops
// the half-built table in the same hold, so no command sees it in between. A failing creation
// drops nothing: the name may belong to a table that is not this worker's.
template <typename Step>
bool run_step(ConnectionHandle& conn, const std::string& table, OnFailure on_failure,
              std::string& failure, Step step) {
  auto locked = conn->lock();
  const Status done = step(locked.db());
  if (done) return true;
  failure = done.message();
  if (on_failure == OnFailure::drop) {
    const std::string drop = "DROP TABLE IF EXISTS " + quote_identifier(table) + ";";
    // A write-ahead log that has filled the disk refuses the drop as well; a checkpoint
    // empties it when the database file itself still has room.
    if (!execute_one(locked.db(), drop)) {
      (void)read_rows(locked.db(), "PRAGMA wal_checkpoint(TRUNCATE)",
                      [](sqlite3_stmt*) { return Status::ok(); });
      (void)execute_one(locked.db(), drop);
    }
  }
  return false;
}

}  // namespace

std::uint64_t rows_statement_length(std::string_view table, std::uint32_t fields,
                                    std::uint32_t rows) {
  const std::uint64_t prefix = rows_prefix(table, fields).size();
  if (rows == 0) return prefix;
  const std::uint64_t per_row = 2 + kOrdinalDecimals.size() + kEmptyCell.size() * fields;
  return prefix + digits_of_one_to(rows) + per_row * rows +
         2 * (static_cast<std::uint64_t>(rows) - 1);
}

std::string rows_statement(std::string_view table, std::uint32_t fields, std::uint32_t rows) {
  std::string sql = rows_prefix(table, fields);
  sql.reserve(static_cast<std::size_t>(rows_statement_length(table, fields, rows)));
  std::string cells;
  for (std::uint32_t n = 0; n < fields; ++n) cells += kEmptyCell;
  for (std::uint64_t j = 1; j <= rows; ++j) {
    if (j > 1) sql += ", ";
    sql += '(';
    sql += std::to_string(j);
    sql += kOrdinalDecimals;
    sql += cells;
    sql += ')';
  }
  return sql;
}

Status check_new_sheet(std::string_view table, std::uint32_t fields, std::uint32_t rows) {
  if (fields > kMaxSheetFields) {
    return Status::error("a sheet holds at most " + std::to_string(kMaxSheetFields) + " fields; " +
                         std::to_string(fields) + " were asked for");
  }
  const std::uint64_t length = rows_statement_length(table, fields, rows);
  if (length > kSqlLengthLimit) {
    return Status::error("a sheet of " + std::to_string(rows) + " rows and " +
                         std::to_string(fields) + " fields needs a statement of " +
                         std::to_string(length) + " bytes, above SQLite's limit of " +
                         std::to_string(kSqlLengthLimit) + " bytes");
  }
  return Status::ok();
}

void create_sheet_worker(WindowRef window, std::string table, ConnectionHandle conn,
                         std::uint32_t fields, std::uint32_t rows) {
  std::string failure;
  // Each step's texts are made before its lock is taken, so a hold is only the work.
  const auto creation = creation_statements(table);
  bool ok = run_step(conn, table, OnFailure::keep, failure, [&](sqlite3* db) {
    if (Status settings = run_table_settings(db); !settings) return settings;
    return execute_as_one(db, creation);
  });
  for (std::uint32_t n = 1; ok && n <= fields; ++n) {
    const auto columns = field_column_statements(table, n);
    ok = run_step(conn, table, OnFailure::drop, failure,
                  [&](sqlite3* db) { return execute_each(db, columns); });
  }
  if (ok && rows > 0) {
    const std::string insert = rows_statement(table, fields, rows);
    ok = run_step(conn, table, OnFailure::drop, failure,
                  [&](sqlite3* db) { return execute_one(db, insert); });
  }
  if (ok) {
    const auto indexes = field_index_statements(table, fields);
    ok = run_step(conn, table, OnFailure::drop, failure,
                  [&](sqlite3* db) { return execute_each(db, indexes); });
  }
  // Both events go out after the last release of the lock.
  if (!ok) {
    report_background_error(*window, table, std::nullopt, failure);
    return;
  }
  window->emit("emit-open", nlohmann::json(table).dump());
}

Answer invoke_create_sheet(DbManager& db, WindowRef window, std::uint32_t column,
                           std::uint32_t record) {
  std::string table = new_table_name();
  if (Status checked = check_new_sheet(table, column, record); !checked) {
    return Answer::reject(checked.message());
  }
  const std::string answer = nlohmann::json(table).dump();
  spawn_worker([window = std::move(window), table = std::move(table), conn = db.conn, column,
                record]() mutable {
    create_sheet_worker(std::move(window), std::move(table), std::move(conn), column, record);
  });
  return Answer::json(answer);
}

}  // namespace gridlark
