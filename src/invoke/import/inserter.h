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

// The INSERT text for rows of one width, kept from batch to batch and rebuilt only when a row
// of another width comes; its compiled form lives in the connection's statement cache.
struct InsertText {
  std::string sql;
  std::uint32_t width = 0;
  bool built = false;
};

// "INSERT INTO "<table>" (ordinal, <text names>, <number names>, <date names>) VALUES (?, ...);"
// for the first `width` names of `columns`.
std::string build_insert_sql(std::string_view table, const ColumnNames& columns,
                             std::uint32_t width);

// Stores the rows of `batch` in one transaction from "BEGIN DEFERRED" to "COMMIT" on the locked
// connection, each row with the column names of its own width; texts are bound as texts (an
// empty one too), absent numbers and dates as NULL. On any failure the transaction is rolled
// back (a failing ROLLBACK is ignored) and the failure answered, so none of the batch's rows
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
