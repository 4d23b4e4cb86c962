// The import's batch inserter: the second thread of an import. It stores every batch that the
// line parser sends in one transaction and announces the first stored rows with "emit-first".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/event_sink.h"
#include "invoke/import/channel.h"

namespace gridlark {

// The rows that one INSERT stores where that many rows of one width follow each other. Every
// execution of an INSERT into an AUTOINCREMENT table first looks its table up in SQLite's
// bookkeeping table, one entry per sheet, from the first entry on; row by row, that look-up
// made each row cost as much again per open sheet (ten times a row's cost with 400 sheets).
inline constexpr std::uint32_t kInsertGroupRows = 32;

// The INSERT texts for rows of one width, kept from batch to batch and rebuilt only when a row
// of another width comes: one row, and `group_rows` rows (empty when that is one); their
// compiled forms live in the connection's statement cache.
struct InsertText {
  std::string sql;
  std::string group_sql;
  std::uint32_t width = 0;
  std::uint32_t group_rows = 1;
  bool built = false;
};

// "INSERT INTO "<table>" (ordinal, <text names>, <number names>, <date names>) VALUES (?, ...);"
// for the first `width` names of `columns`, with `rows` parenthesised lists of parameters.
std::string build_insert_sql(std::string_view table, const ColumnNames& columns,
                             std::uint32_t width, std::uint32_t rows = 1);

// Stores the rows of `batch` in one transaction from "BEGIN DEFERRED" to "COMMIT" on the locked
// connection, in their order, each row with the column names of its own width (each run of
// kInsertGroupRows rows of one width by one INSERT, the rest one by one); texts are bound as
// texts (an empty one too), absent numbers and dates as NULL. On any failure the transaction is
// rolled back (a failing ROLLBACK is ignored) and the failure answered, so none of the batch's rows
// stay and the connection is left outside any transaction.
Status store_import_batch(const LockedConnection& connection, std::string_view table,
                          const ImportBatch& batch, InsertText& insert);

// The thread body: receives batches until the channel is closed and drained, storing each
// under one hold of the connection lock and sending "emit-first" (payload null) after the first
// stored batch, once the lock is released. A failure stops the receiving end with its text, so
// that the reader's sends fail and the reader reports it; the rows of earlier batches stay.
void insert_worker(std::shared_ptr<ImportChannel> channel, std::string table, ConnectionHandle conn,
                   WindowRef window);

}  // namespace gridlark
