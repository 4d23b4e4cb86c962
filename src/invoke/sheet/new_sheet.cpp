#include "invoke/sheet/new_sheet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "common/size_text.h"
#include "common/system_room.h"
#include "db_manager/database_files.h"
#include "invoke/commands.h"
#include "invoke/sheet/layout.h"
#include "invoke/sheet/table_name.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"
#include "invoke/worker/background_error.h"
#include "invoke/worker/spawn.h"

namespace gridlark {

namespace {

constexpr std::string_view kOrdinalDecimals = ".000000";
constexpr std::string_view kEmptyCell = ", ''";
constexpr std::string_view kValues = ") VALUES ";
// SQLite's own text for an allocation that failed, so both kinds read the same.
constexpr std::string_view kOutOfMemory = "out of memory";

std::string rows_prefix(std::string_view table, std::uint32_t fields) {
  std::string sql = "INSERT INTO " + quote_identifier(table) + " (ordinal";
  for (std::uint32_t n = 1; n <= fields; ++n) {
    sql += ", ";
    sql += quote_identifier(text_column_name(n));
  }
  sql += kValues;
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
// drops nothing: the name may belong to a table that is not this worker's. Answers the step's
// outcome.
template <typename Step>
Status run_step(ConnectionHandle& conn, const std::string& table, OnFailure on_failure, Step step) {
  auto locked = conn->lock_for_worker();
  Status done = step(locked);
  if (done) return done;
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
  return done;
}

// The two sizes of a refusal, with as many places as it takes to tell them apart (a need just
// past the room would otherwise read as the same figure twice).
std::pair<std::string, std::string> distinct_sizes(std::uint64_t needed, std::uint64_t room) {
  constexpr int kMostDecimals = 9;
  for (int decimals = 1; decimals < kMostDecimals; ++decimals) {
    std::string a = fixed_size_text(needed, decimals);
    std::string b = fixed_size_text(room, decimals);
    if (a != b) return {std::move(a), std::move(b)};
  }
  return {std::to_string(needed) + " bytes", std::to_string(room) + " bytes"};
}

// The room of the working database as it is now, or nullopt when the system does not say.
std::optional<SheetRoom> database_room(DbManager& db) {
  std::string file;
  {
    auto locked = db.conn->lock();
    file = database_file_name(locked.db());
  }
  if (file.empty()) {
    const auto memory = memory_room();
    if (!memory) return std::nullopt;
    return SheetRoom{true, memory->total};
  }
  const auto disk = disk_room(file);
  if (!disk) return std::nullopt;
  return SheetRoom{false, *disk};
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

std::string generated_rows_statement(std::string_view table, std::uint32_t fields,
                                     std::uint32_t rows) {
  std::string sql = rows_prefix(table, fields);
  sql.resize(sql.size() - kValues.size());
  sql += ") WITH RECURSIVE n(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM n WHERE j < ";
  sql += std::to_string(rows);
  sql += ") SELECT j";
  for (std::uint32_t n = 0; n < fields; ++n) sql += kEmptyCell;
  sql += " FROM n";
  return sql;
}

std::string rows_step_statement(std::string_view table, std::uint32_t fields, std::uint32_t rows) {
  if (rows_statement_length(table, fields, rows) <= kLiteralRowsBytes) {
    return rows_statement(table, fields, rows);
  }
  return generated_rows_statement(table, fields, rows);
}

Status insert_sheet_rows(const LockedConnection& locked, std::string_view table,
                         std::uint32_t fields, std::uint32_t rows) {
  try {
    return execute_one(locked.db(), rows_step_statement(table, fields, rows));
  } catch (const std::bad_alloc&) {
    return Status::error(std::string(kOutOfMemory));
  }
}

Status check_new_sheet(std::uint32_t fields) {
  if (fields > kMaxSheetFields) {
    return Status::error("a sheet holds at most " + std::to_string(kMaxSheetFields) + " fields; " +
                         std::to_string(fields) + " were asked for");
  }
  return Status::ok();
}

void create_sheet_worker(WindowRef window, std::string table, ConnectionHandle conn,
                         std::uint32_t fields, std::uint32_t rows) {
  Status outcome = Status::ok();
  bool created = false;
  try {
    // Each step's texts are made before its lock is taken, so a hold is only the work.
    const auto creation = creation_statements(table);
    outcome = run_step(conn, table, OnFailure::keep, [&](const LockedConnection& locked) {
      if (Status settings = run_table_settings(locked); !settings) return settings;
      return execute_as_one(locked.db(), creation);
    });
    created = outcome.is_ok();
    for (std::uint32_t n = 1; outcome && n <= fields; ++n) {
      const auto columns = field_column_statements(table, n);
      outcome = run_step(conn, table, OnFailure::drop, [&](const LockedConnection& locked) {
        return execute_each(locked.db(), columns);
      });
    }
    if (outcome && rows > 0) {
      outcome = run_step(conn, table, OnFailure::drop, [&](const LockedConnection& locked) {
        return insert_sheet_rows(locked, table, fields, rows);
      });
    }
    if (outcome) {
      const auto indexes = field_index_statements(table, fields);
      outcome = run_step(conn, table, OnFailure::drop, [&](const LockedConnection& locked) {
        return execute_each(locked.db(), indexes);
      });
    }
  } catch (const std::bad_alloc&) {
    // Between two steps, where no lock is held: the half-built table goes as after a failing
    // step.
    outcome = Status::error(std::string(kOutOfMemory));
    if (created) {
      auto locked = conn->lock_for_worker();
      (void)execute_one(locked.db(), "DROP TABLE IF EXISTS " + quote_identifier(table) + ";");
    }
  }
  // Both events go out after the last release of the lock.
  if (!outcome) {
    report_background_error(*window, table, std::nullopt, outcome.message());
    return;
  }
  window->emit("emit-open", nlohmann::json(table).dump());
}

std::uint64_t new_sheet_bytes_at_least(std::uint32_t fields, std::uint32_t rows) {
  return static_cast<std::uint64_t>(rows) * (40 + 16 * static_cast<std::uint64_t>(fields));
}

Status check_new_sheet_room(std::uint32_t fields, std::uint32_t rows, const SheetRoom& room) {
  const std::uint64_t needed = new_sheet_bytes_at_least(fields, rows);
  if (needed <= room.bytes) return Status::ok();
  const std::string field_word = fields == 1 ? " field" : " fields";
  const auto [needed_text, room_text] = distinct_sizes(needed, room.bytes);
  return Status::error(
      "a sheet of " + std::to_string(rows) + " rows and " + std::to_string(fields) + field_word +
      " needs at least " + needed_text + ", more than the " + room_text +
      (room.in_memory ? " of memory of this computer" : " free on the disk of the database file"));
}

Answer invoke_create_sheet(DbManager& db, WindowRef window, std::uint32_t column,
                           std::uint32_t record) {
  if (Status checked = check_new_sheet(column); !checked) return Answer::reject(checked.message());
  if (const auto room = database_room(db)) {
    if (Status fits = check_new_sheet_room(column, record, *room); !fits) {
      return Answer::reject(fits.message());
    }
  }
  std::string table = new_table_name();
  const std::string answer = nlohmann::json(table).dump();
  spawn_worker([window = std::move(window), table = std::move(table), conn = db.conn, column,
                record]() mutable {
    create_sheet_worker(std::move(window), std::move(table), std::move(conn), column, record);
  });
  return Answer::json(answer);
}

}  // namespace gridlark
