/*
 * Builds and reads back the small working database that each injected fault meets. The Scene
 * constructor fills two sheets through make_sheet and, in file mode, moves the database into a
 * file with invoke_to_file_base. Any setup failure aborts the process. snapshot turns the schema
 * and every row into sorted text lines, so that two states can be compared with first_difference.
 * free_and_outside_transactions and next_commands_work then check that the connection a failed
 * command left behind is still usable and, in file mode, durable.
 */
#include "fault_scene.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "db_manager/sqlite_handles.h"
#include "invoke/commands.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"
#include "invoke/worker/spawn.h"
#include "support/sheet_queries.h"

namespace gridlark::test {

namespace {

// Aborts instead of returning, because every check that follows assumes this setup step succeeded.
void must(const Status& status, const std::string& what) {
  if (!status) {
    ADD_FAILURE() << what << ": " << status.message();
    std::abort();
  }
}

// Builds sheet `name` with two field columns, added one field at a time (n = 1, then 2), before
// the indexes over both fields. A recursive CTE makes `rows` rows: row i gets ordinal i, col_1
// 'cell i', col_1_real i, and col_2 a text of 40 'x' characters.
void make_sheet(const LockedConnection& locked, const std::string& name, int rows) {
  must(create_sheet_table(locked, name), "create " + name);
  for (std::uint32_t n = 1; n <= 2; ++n) must(add_field_columns(locked, name, n), "columns");
  must(execute_one(locked.db(),
                   "INSERT INTO " + quote_identifier(name) +
                       " (ordinal, col_1, col_1_real, col_2) WITH RECURSIVE n(i) AS (SELECT "
                       "1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(rows) +
                       ") SELECT i, 'cell ' || i, i, printf('%.*c', 40, 'x') FROM n"),
       "rows");
  must(create_field_indexes(locked, name, 2), "indexes");
}

// An empty `from` returns the text unchanged, since finding an empty string matches at every
// position. The search resumes after the inserted text, so a `to` that contains `from` is not
// replaced again. Replacing "\n" with "\nT: " in "a\nb" gives "a\nT: b" and stops there.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Writes each row as its column texts, each followed by '|', one line per row, with SQL NULL
// written as "NULL". A row (1, NULL) gives "1|NULL|\n". A failing read appends "error: " and the
// message after the rows already read.
std::string rows_text(sqlite3* db, const std::string& sql) {
  std::string out;
  const Status read = read_rows(db, sql, [&out](sqlite3_stmt* row) {
    for (int i = 0; i < sqlite3_column_count(row); ++i) {
      const auto* text = sqlite3_column_text(row, i);
      out += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      out += '|';
    }
    out += '\n';
    return Status::ok();
  });
  if (!read) out += "error: " + read.message();
  return out;
}

}  // namespace

Scene::Scene(Mode mode) {
  // The CSV has 30 lines of number, text and a date whose day is 1 + i % 9, so i = 9 gives day 1.
  csv = dir.write("import.csv", [] {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
      text += std::to_string(i) + ",imported " + std::to_string(i) + ",2024-01-0" +
              std::to_string(1 + i % 9) + "\n";
    }
    return text;
  }());
  {
    // Both sheets are made under one lock, and the block releases it before the move into a file.
    auto locked = db->conn->lock();
    make_sheet(locked, kSheet, kSheetRows);
    make_sheet(locked, kOther, 25);
  }
  if (mode == Mode::file) {
    base = dir.path() + "/work.sqlite";
    const Answer moved = invoke_to_file_base(*db, base);
    if (!moved.ok) {
      ADD_FAILURE() << "cannot move the scene into a file: " << moved.body;
      std::abort();
    }
  }
}

// Lists sqlite_master by name, one line per entry with its type, name, table name and SQL. Then it
// adds every row of each table, prefixed with the table name. With the default empty `new_table`,
// replace_all changes nothing and every name stays as it is.
std::string snapshot(DbManager& db, const std::string& new_table) {
  auto locked = db.conn->lock();
  sqlite3* c = locked.db();
  std::vector<std::string> parts;
  std::vector<std::string> tables;
  const Status listed = read_rows(
      c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name",
      [&](sqlite3_stmt* row) {
        std::string entry;
        for (int i = 0; i < 4; ++i) {
          const auto* text = sqlite3_column_text(row, i);
          entry += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
          entry += ' ';
        }
        parts.push_back(entry);
        if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))) == "table") {
          tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
        }
        return Status::ok();
      });
  if (!listed) return "error: " + listed.message();
  for (const auto& table : tables) {
    std::string rows = rows_text(c, "SELECT * FROM " + quote_identifier(table));
    // Each row tagged with its table, so that sorting keeps it apart from the others.
    parts.push_back(replace_all("\n" + rows, "\n", "\n" + table + ": "));
  }
  // Lines are sorted after the new name is replaced, so that where it falls among the others
  // does not count.
  std::vector<std::string> lines;
  for (const auto& part : parts) {
    const std::string text = replace_all(part, new_table, "<new>");
    // Splitting "\nT: 1|\nT: " gives an empty line and "T: 1|"; the trailing "T: " after the last
    // newline is kept just below. Every table contributes those same two extra lines, so they sort
    // identically in both snapshots.
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', start)) {
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
  }
  parts = std::move(lines);
  std::sort(parts.begin(), parts.end());
  std::string all;
  for (const auto& part : parts) all += part + "\n";
  return all;
}

// For an in-memory database, SQLite reports the main database's file as an empty text.
std::string working_file(DbManager& db) {
  return scalar(db, "SELECT file FROM pragma_database_list WHERE name = 'main'");
}

// An answer that begins with "error", as for a missing table, gives -1; any other answer is parsed
// as the count.
long long row_count(DbManager& db, const std::string& table) {
  const std::string n = scalar(db, "SELECT count(*) FROM " + quote_identifier(table));
  return n.rfind("error", 0) == 0 ? -1 : std::stoll(n);
}

// Finds the first differing byte, backs up to the start of the line in `want` that holds it, and
// shows up to 160 bytes of both texts from there. For now "a\nbX" and want "a\nbY": at = 3, the
// newline at 1 gives from = 2, and "bX" is shown against "bY". Searching from at - 1 keeps a
// difference just after a newline on its own line.
std::string first_difference(const std::string& now, const std::string& want) {
  if (now == want) return "";
  std::size_t at = 0;
  while (at < now.size() && at < want.size() && now[at] == want[at]) ++at;
  const std::size_t line = want.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line == std::string::npos ? 0 : line + 1;
  return "differs at \"" + now.substr(from, 160) + "\", expected \"" + want.substr(from, 160) +
         "\"";
}

// Takes the lock on a detached thread, so a lock that is never released cannot hang the test; the
// wait gives up after 10 seconds. The promise is shared so that it outlives this frame while that
// thread is still blocked. sqlite3_get_autocommit is nonzero exactly when no transaction is open.
bool free_and_outside_transactions(DbManager& db) {
  auto promise = std::make_shared<std::promise<bool>>();
  auto answer = promise->get_future();
  std::thread([&db, promise] {
    auto locked = db.conn->lock();
    promise->set_value(sqlite3_get_autocommit(locked.db()) != 0);
  }).detach();
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the connection lock is still held after the command";
    // Flushes before aborting, so that the failure message reaches the output.
    std::fflush(nullptr);
    std::abort();
  }
  return answer.get();
}

bool next_commands_work(Scene& scene) {
  DbManager& db = *scene.db;
  bool fine = true;
  const std::string sheet = quote_identifier(kSheet);
  // One edit, one console insert and one sheet creation, each on the connection the fault left
  // behind.
  const Answer updated =
      invoke_update(db, kSheet, {"UPDATE " + sheet + " SET col_1 = 'next edit' WHERE ordinal = 1"});
  if (!updated.ok) ADD_FAILURE() << "the next edit fails: " << updated.body;
  const Answer console = invoke_query_console(
      db, "INSERT INTO " + sheet + " (ordinal, col_1) VALUES (1000, 'next console')");
  if (!console.ok) ADD_FAILURE() << "the next console statement fails: " << console.body;
  const auto events = std::make_shared<RecordingEvents>();
  const Answer created = invoke_create_sheet(db, events, 2, 3);
  wait_for_workers();
  const auto seen = events->all();
  // The creation counts only if an emit-open event for its name arrived by the time
  // wait_for_workers returned.
  const bool opened =
      created.ok && std::find(seen.begin(), seen.end(), "emit-open " + created.body) != seen.end();
  if (!opened) ADD_FAILURE() << "the next new sheet fails: " << created.body;
  fine = updated.ok && console.ok && opened;
  const std::string file = working_file(db);
  // In memory mode, or once any command failed, there is no file to reopen.
  if (!fine || file.empty()) return fine;
  // The program ends; what it answered ok must be in the file. A worker counts as ended just
  // before its thread lets go of its copy of the connection handle, so the connection closes
  // a moment after the last worker has been waited for.
  const std::weak_ptr<SharedConnection> conn = scene.db->conn;
  scene.db.reset();
  // Polls every 10 ms, for about 10 seconds at most, until the last owner of the connection has
  // let it go.
  for (int i = 0; i < 1000 && !conn.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!conn.expired()) {
    ADD_FAILURE() << "the connection stays open after the program ended";
    return false;
  }
  sqlite3* raw = nullptr;
  // Opens the file read-only as a separate connection; SqliteHandle takes the handle even when the
  // open failed.
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  SqliteHandle other(raw);
  if (rc != SQLITE_OK) {
    ADD_FAILURE() << "cannot reopen " << file;
    return false;
  }
  const std::string found = rows_text(
      raw, "SELECT (SELECT col_1 FROM " + sheet + " WHERE ordinal = 1), (SELECT count(*) FROM " +
               sheet + " WHERE col_1 = 'next console'), (SELECT count(*) FROM " +
               quote_identifier(nlohmann::json::parse(created.body).get<std::string>()) + ")");
  // Expects the edited text, one console row, and the 3 rows of the new sheet; the sheet's name is
  // the JSON string in the creation's answer.
  if (found != "next edit|1|3|\n") {
    ADD_FAILURE() << "after the program ended the file holds " << found;
    return false;
  }
  return true;
}

}  // namespace gridlark::test
