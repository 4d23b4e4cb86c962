#include "invoke/import/open_worker.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/fatal.h"
#include "db_manager/database_files.h"
#include "invoke/import/index_build_settings.h"
#include "invoke/import/inserter.h"
#include "invoke/import/reader.h"
#include "invoke/page/page_cache.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"
#include "invoke/worker/background_error.h"

namespace gridlark {

namespace {

std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// The sheet table, when a failed creation still left it behind (a base index failed after the
// table was made); a query that fails counts as no table.
bool table_exists(sqlite3* db, const std::string& table) {
  bool found = false;
  const Status read = read_rows(
      db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = " + quote_literal(table),
      [&found](sqlite3_stmt*) {
        found = true;
        return Status::ok();
      });
  return read && found;
}

struct CreatedTable {
  Status created = Status::ok();
  bool exists = true;
  // The working database's file, which the import must not read.
  std::string database;
};

CreatedTable create_table(const ConnectionHandle& conn, const std::string& table) {
  CreatedTable result;
  auto locked = conn->lock_for_worker();
  result.created = create_sheet_table(locked, table);
  if (!result.created) result.exists = table_exists(locked.db(), table);
  result.database = database_file_name(locked.db());
  return result;
}

struct StoredRows {
  // What to report: the inserter's failure first (a parser that could not send failed
  // because of it), else the reader's.
  std::optional<std::string> failure;
  std::uint32_t width = 0;
  std::uint64_t lines = 0;
};

// Reads the file on this thread while an inserter thread stores its batches; the inserter is
// joined before this answers.
StoredRows read_and_insert(const std::string& path, const std::string& table,
                           const std::string& database, const ConnectionHandle& conn,
                           const WindowRef& window) {
  auto channel = std::make_shared<ImportChannel>(kImportChannelCapacity);
  // Made before the inserter starts: from there to the join nothing throws (the reading and
  // the last batch answer running out of memory as a failure).
  ImportParseState state(table, conn, ImportSender(channel));
  std::thread inserter;
  try {
    inserter = std::thread(insert_worker, channel, table, conn, window);
  } catch (const std::system_error& e) {
    fatal(std::string("unable to start the import's inserter thread: ") + e.what());
  }

  // Closing a descriptor of the working database file would drop the locks that SQLite holds
  // on it, and its pages are no CSV text anyway.
  Status read =
      database_file_part(path, database) == DatabaseFilePart::none
          ? read_import_file(path, state)
          : Status::error("cannot read " + path + ": it is a file of the working database");
  // The rows parsed before a failing line are stored all the same.
  const Status flushed = flush_import_batch(state);
  if (read) read = flushed;
  state.sender.close();
  inserter.join();

  StoredRows stored;
  stored.failure = channel->failure();
  if (!stored.failure && !read) stored.failure = read.message();
  stored.width = state.columns->width();
  stored.lines = state.line_counter;
  return stored;
}

// Each index is built under a hold of the lock of its own, as each batch of rows is stored,
// so that a command of any sheet waits for one build at most: the commands that wait go
// ahead between two builds (a page of this sheet meanwhile is answered from the indexes it
// has so far, only more slowly). The last build, the kept positions and "emit-open" share
// one hold, so that a command that runs after "emit-open" finds the sheet complete. A failed
// build is reported unless an earlier failure of the import was.
void index_and_announce(const std::string& path, const std::string& table, const StoredRows& stored,
                        const ConnectionHandle& conn, const WindowRef& window) {
  const std::vector<std::string> statements = import_index_statements(table, stored.width);
  // A small sheet's columns sort in memory at once; the settings' own statements would cost
  // more than they save, nine for every index of every file when many small files are opened.
  const bool large = stored.lines >= kSortSettingsLines;
  Status indexed = Status::ok();
  const auto build = [&](sqlite3* db, const std::string& sql) {
    std::optional<IndexBuildSettings> for_sorting;
    if (large) for_sorting.emplace(db);
    indexed = execute_one(db, sql);
  };
  std::size_t built = 0;
  for (; indexed && built + 1 < statements.size(); ++built) {
    auto locked = conn->lock_for_worker();
    build(locked.db(), statements[built]);
  }
  auto locked = conn->lock_for_worker();
  if (indexed && built < statements.size()) build(locked.db(), statements[built]);
  if (!indexed && !stored.failure) {
    report_background_error(*window, table, path, indexed.message());
  }
  // Within the last hold, so that the grid's first page finds the positions built. A failure
  // only leaves them to that page.
  if (indexed) (void)keep_positions(locked, table);
  window->emit("emit-open", json_text(table));
}

}  // namespace

void open_worker(std::string path, std::string table, ConnectionHandle conn, WindowRef window) {
  const CreatedTable made = create_table(conn, table);
  if (!made.created) {
    report_background_error(*window, table, path, made.created.message());
    // Announcing a table that was never made would show a sheet that every command fails on;
    // the error alone ends the interface's wait.
    if (made.exists) window->emit("emit-open", json_text(table));
    return;
  }
  const StoredRows stored = read_and_insert(path, table, made.database, conn, window);
  if (stored.failure) report_background_error(*window, table, path, *stored.failure);
  index_and_announce(path, table, stored, conn, window);
}

}  // namespace gridlark
