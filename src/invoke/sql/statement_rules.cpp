#include "invoke/sql/statement_rules.h"

#include <climits>
#include <cstdint>

#include "common/nul_check.h"
#include "encoding/encoding.h"

namespace gridlark {

namespace {

// Prepares one statement from the start of `sql`; `used` is the byte count SQLite consumed.
int prepare_once(sqlite3* db, std::string_view sql, StatementHandle& out, std::size_t& used) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
  out.reset(raw);
  used = tail != nullptr ? static_cast<std::size_t>(tail - sql.data()) : sql.size();
  return rc;
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  // The standard's UTF-8 decoder gives exactly one U+FFFD per maximal ill-formed subpart.
  std::string out;
  out.reserve(bytes.size());
  encoding::decode(encoding::Encoding::Utf8, bytes, out);
  return out;
}

std::string_view column_text(sqlite3_stmt* stmt, int index) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index))};
}

std::string error_text(sqlite3* db, int rc) {
  const char* message = (db != nullptr && sqlite3_extended_errcode(db) == rc) ? sqlite3_errmsg(db)
                                                                              : sqlite3_errstr(rc);
  return to_valid_utf8(message != nullptr ? message : "");
}

std::string compile_error_text(sqlite3* db, int rc, std::string_view sql) {
  std::string text = error_text(db, rc);
  const int offset = db != nullptr ? sqlite3_error_offset(db) : -1;
  if ((rc & 0xFF) == SQLITE_ERROR && offset >= 0) {
    text += " in ";
    text += to_valid_utf8(sql);
    text += " at offset ";
    text += std::to_string(offset);
  }
  return text;
}

Status compile_one(sqlite3* db, std::string_view sql, StatementHandle& out, Parameters params) {
  out.reset();
  // SQLite would stop at the NUL and run what comes before it as the whole statement.
  if (Status clean = refuse_nul(sql); !clean) return clean;
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
    return Status::error(error_text(nullptr, SQLITE_TOOBIG));
  }
  StatementHandle first;
  std::size_t used = 0;
  int rc = prepare_once(db, sql, first, used);
  if (rc != SQLITE_OK) return Status::error(compile_error_text(db, rc, sql));
  // Whatever follows the first statement must hold no statement of its own; each further
  // piece is compiled like the first so that its compile error is the one reported.
  std::string_view rest = sql.substr(used);
  while (!rest.empty()) {
    StatementHandle next;
    std::size_t next_used = 0;
    rc = prepare_once(db, rest, next, next_used);
    if (rc != SQLITE_OK) return Status::error(compile_error_text(db, rc, rest));
    if (next != nullptr) {
      if (first == nullptr) {
        // The text began with blanks or comments only; this is its one statement.
        first = std::move(next);
      } else {
        return Status::error(std::string(kMultipleStatements));
      }
    }
    if (next_used == 0) break;  // defensive: SQLite always consumes what it parsed
    rest = rest.substr(next_used);
  }
  if (first != nullptr && params == Parameters::refused) {
    const int count = sqlite3_bind_parameter_count(first.get());
    if (count > 0) {
      return Status::error("Wrong number of parameters passed to query. Got 0, needed " +
                           std::to_string(count));
    }
  }
  // Transaction control counts as read-only, so a refused write can still be rolled back.
  if (first != nullptr && sqlite3_stmt_readonly(first.get()) == 0) {
    if (Status unmoved = refuse_moved_database(db); !unmoved) return unmoved;
  }
  out = std::move(first);
  return Status::ok();
}

bool database_has_moved(sqlite3* db) {
  int moved = 0;
  // A database in memory has no file and answers SQLITE_NOTFOUND.
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

Status refuse_moved_database(sqlite3* db) {
  if (!database_has_moved(db)) return Status::ok();
  const char* name = sqlite3_db_filename(db, "main");
  return Status::error("the working database file " + to_valid_utf8(name != nullptr ? name : "") +
                       " was deleted or moved from outside the program, so nothing more is "
                       "written to it; switch to memory or to another file to keep the data");
}

Status execute_one(sqlite3* db, std::string_view sql) {
  StatementHandle stmt;
  if (Status compiled = compile_one(db, sql, stmt); !compiled) return compiled;
  if (stmt == nullptr) return Status::error(error_text(db, SQLITE_MISUSE));
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    sqlite3_reset(stmt.get());
    return Status::error(std::string(kExecuteReturnedResults));
  }
  if (rc != SQLITE_DONE) {
    std::string text = error_text(db, rc);
    sqlite3_reset(stmt.get());
    return Status::error(std::move(text));
  }
  const int reset = sqlite3_reset(stmt.get());
  if (reset != SQLITE_OK) return Status::error(error_text(db, reset));
  return Status::ok();
}

Status step_rows(sqlite3* db, sqlite3_stmt* stmt, const RowVisitor& on_row) {
  if (stmt == nullptr) return Status::error(error_text(db, SQLITE_MISUSE));
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      if (Status visited = on_row(stmt); !visited) {
        sqlite3_reset(stmt);
        return visited;
      }
      continue;
    }
    if (rc == SQLITE_DONE) {
      sqlite3_reset(stmt);
      return Status::ok();
    }
    std::string text = error_text(db, rc);
    sqlite3_reset(stmt);
    return Status::error(std::move(text));
  }
}

Status read_rows(sqlite3* db, std::string_view sql, const RowVisitor& on_row) {
  StatementHandle stmt;
  if (Status compiled = compile_one(db, sql, stmt); !compiled) return compiled;
  return step_rows(db, stmt.get(), on_row);
}

Status run_batch(sqlite3* db, std::string_view sql) {
  std::string_view rest = sql;
  while (!rest.empty()) {
    StatementHandle stmt;
    std::size_t used = 0;
    const int rc = prepare_once(db, rest, stmt, used);
    if (rc != SQLITE_OK) return Status::error(error_text(db, rc));
    if (stmt != nullptr) {
      const int step = sqlite3_step(stmt.get());
      if (step != SQLITE_ROW && step != SQLITE_DONE) return Status::error(error_text(db, step));
    }
    if (used == 0) break;  // defensive: SQLite always consumes what it parsed
    rest = rest.substr(used);
  }
  return Status::ok();
}

}  // namespace gridlark
