#include "invoke/import/inserter.h"

#include <sqlite3.h>

#include <utility>

#include "common/fatal.h"
#include "db_manager/database_files.h"
#include "invoke/import/room.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

namespace {

void append_names(std::string& sql, const std::vector<std::string>& names, std::uint32_t width) {
  for (std::uint32_t k = 0; k < width; ++k) {
    sql += ", ";
    sql += names[k];
  }
}

// Binds one row from parameter `index` on and answers the parameter after it. The texts stay
// in the batch's arena until the step is done, so they are bound without a copy.
int bind_row(sqlite3_stmt* stmt, int index, const ImportBatch& batch, const ImportRow& row) {
  sqlite3_bind_double(stmt, index++, row.ordinal);
  const ImportCell* cells = batch.cells.data() + row.first_cell;
  for (std::uint32_t k = 0; k < row.width; ++k) {
    // A null pointer would bind NULL; an empty cell is an empty text.
    const char* data = cells[k].text_length == 0 ? "" : batch.text.data() + cells[k].text_offset;
    sqlite3_bind_text64(stmt, index++, data, cells[k].text_length, SQLITE_STATIC, SQLITE_UTF8);
  }
  for (std::uint32_t k = 0; k < row.width; ++k) {
    if (cells[k].has_real) {
      sqlite3_bind_double(stmt, index++, cells[k].real);
    } else {
      sqlite3_bind_null(stmt, index++);
    }
  }
  for (std::uint32_t k = 0; k < row.width; ++k) {
    if (cells[k].has_date) {
      sqlite3_bind_int64(stmt, index++, cells[k].date);
    } else {
      sqlite3_bind_null(stmt, index++);
    }
  }
  return index;
}

// Binds `count` rows from `first` on and steps them as one statement.
int insert_group(sqlite3_stmt* stmt, const ImportBatch& batch, std::size_t first,
                 std::size_t count) {
  int index = 1;
  for (std::size_t r = first; r < first + count; ++r) {
    index = bind_row(stmt, index, batch, batch.rows[r]);
  }
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc;
}

// The rows of one INSERT in a group of the given width: kInsertGroupRows, fewer where the
// group's parameters would pass the connection's limit.
std::uint32_t group_rows(sqlite3* db, std::uint32_t width) {
  const auto per_row = static_cast<std::uint64_t>(1) + 3 * static_cast<std::uint64_t>(width);
  const auto limit =
      static_cast<std::uint64_t>(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  const std::uint64_t fit = limit / per_row;
  if (fit < 1) return 1;
  return static_cast<std::uint32_t>(fit < kInsertGroupRows ? fit : kInsertGroupRows);
}

Status insert_rows(const LockedConnection& connection, std::string_view table,
                   const ImportBatch& batch, InsertText& insert) {
  sqlite3* db = connection.db();
  require(batch.columns != nullptr, "an import batch without its column names");
  // The cache answers a statement valid until its next use; under this one hold of the lock no
  // one else uses it, so one lookup serves every row of a width and kind.
  sqlite3_stmt* stmt = nullptr;
  bool stmt_is_group = false;
  const auto use = [&](const std::string& sql, bool group) {
    if (stmt != nullptr && stmt_is_group == group) return true;
    stmt = connection.cache().acquire(db, sql);
    stmt_is_group = group;
    return stmt != nullptr;
  };
  std::size_t r = 0;
  while (r < batch.rows.size()) {
    const ImportRow& row = batch.rows[r];
    require(row.width <= batch.columns->width(), "an import row wider than its column names");
    if (!insert.built || row.width != insert.width) {
      insert.width = row.width;
      insert.group_rows = group_rows(db, row.width);
      insert.sql = build_insert_sql(table, *batch.columns, row.width);
      insert.group_sql = insert.group_rows > 1
                             ? build_insert_sql(table, *batch.columns, row.width, insert.group_rows)
                             : std::string();
      insert.built = true;
      stmt = nullptr;
    }
    // The rows of this width that follow, as far as one group reaches.
    std::size_t same = 1;
    while (same < insert.group_rows && r + same < batch.rows.size() &&
           batch.rows[r + same].width == row.width) {
      ++same;
    }
    const bool group = insert.group_rows > 1 && same == insert.group_rows;
    const std::string& sql = group ? insert.group_sql : insert.sql;
    if (!use(sql, group)) {
      return Status::error(compile_error_text(db, sqlite3_extended_errcode(db), sql));
    }
    const std::size_t count = group ? same : 1;
    const int rc = insert_group(stmt, batch, r, count);
    if (rc != SQLITE_DONE) return Status::error(error_text(db, rc));
    r += count;
  }
  return Status::ok();
}

}  // namespace

std::string build_insert_sql(std::string_view table, const ColumnNames& columns,
                             std::uint32_t width, std::uint32_t rows) {
  std::string sql = "INSERT INTO \"";
  sql += table;
  sql += "\" (ordinal";
  append_names(sql, columns.text, width);
  append_names(sql, columns.real, width);
  append_names(sql, columns.date, width);
  sql += ") VALUES ";
  for (std::uint32_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(?" : ", (?";
    for (std::uint32_t k = 0; k < 3 * width; ++k) sql += ", ?";
    sql += ")";
  }
  sql += ";";
  return sql;
}

Status store_import_batch(const LockedConnection& connection, std::string_view table,
                          const ImportBatch& batch, InsertText& insert) {
  sqlite3* db = connection.db();
  // The insert statements come from the cache, past the compile that looks for this.
  if (Status unmoved = refuse_moved_database(db); !unmoved) return unmoved;
  if (Status begun = execute_one(db, "BEGIN DEFERRED"); !begun) return begun;
  Status result = insert_rows(connection, table, batch, insert);
  if (result) result = execute_one(db, "COMMIT");
  // The connection is shared: no other command may find itself inside this batch's
  // transaction, so whatever failed, the transaction ends here.
  if (!result && sqlite3_get_autocommit(db) == 0) (void)execute_one(db, "ROLLBACK");
  return result;
}

void insert_worker(std::shared_ptr<ImportChannel> channel, std::string table, ConnectionHandle conn,
                   WindowRef window) {
  InsertText insert;
  bool first = true;
  std::uint64_t cells_stored = 0;
  double last_line = 0;
  while (auto batch = channel->receive()) {
    if (batch->empty()) continue;
    Status stored = Status::ok();
    {
      // One hold for the whole batch: its rows become visible to page selections at once.
      auto locked = conn->lock_for_worker();
      // Asked again for every batch: other programs take memory too, and the storage switch
      // may have moved the database meanwhile.
      const std::uint64_t cells = cells_stored + batch->cells.size();
      stored = check_room_to_go_on(database_file_name(locked.db()), import_batch_bytes(*batch),
                                   field_index_bytes(cells), static_cast<std::uint64_t>(last_line));
      if (stored) stored = store_import_batch(locked, table, *batch, insert);
      if (stored) {
        cells_stored = cells;
        last_line = batch->rows.back().ordinal;
      }
    }
    if (!stored) {
      channel->stop_receiving(stored.message());
      return;
    }
    if (first) {
      first = false;
      window->emit("emit-first", "null");
    }
  }
}

}  // namespace gridlark
