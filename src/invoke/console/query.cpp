#include "invoke/console/query.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "invoke/commands.h"
#include "invoke/console/written_tables.h"
#include "invoke/page/page_cache.h"
#include "invoke/sql/json_text.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

void append_console_value(std::string& out, sqlite3_stmt* stmt, int index) {
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_NULL:
      out.append("\"\"");
      return;
    case SQLITE_INTEGER:
      out.push_back('"');
      out.append(std::to_string(sqlite3_column_int64(stmt, index)));
      out.push_back('"');
      return;
    case SQLITE_FLOAT:
      out.push_back('"');
      out.append(positional_real(sqlite3_column_double(stmt, index)));
      out.push_back('"');
      return;
    case SQLITE_TEXT: {
      append_json_string(out, column_text(stmt, index));
      return;
    }
    default: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, index));
      out.append("\"[");
      for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out.append(", ");
        out.append(std::to_string(static_cast<unsigned>(bytes[i])));
      }
      out.append("]\"");
      return;
    }
  }
}

namespace {

// The fewest bytes that a value's text takes in the answer, known before it is written: a
// text at least its own bytes, a blob's byte at least "0, ". Numbers are short and are not
// asked for their size, which would convert them to text before their type is read.
std::size_t least_answer_bytes(sqlite3_stmt* stmt, int index) {
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_TEXT:
      return static_cast<std::size_t>(sqlite3_column_bytes(stmt, index));
    case SQLITE_BLOB:
      return static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)) * 3;
    default:
      return 0;
  }
}

// Grows the answer by doubling, but never to more than the bound at once: the string's own
// doubling would ask for about twice the bound just as the answer nears it.
void make_room(std::string& out, std::size_t more) {
  const std::size_t wanted = out.size() + more;
  if (wanted <= out.capacity()) return;
  out.reserve(std::max(wanted, std::min(out.capacity() * 2, kConsoleAnswerLimit + 4096)));
}

std::string too_large_text(std::uint64_t rows) {
  return "the answer of invoke_query_console is larger than " +
         std::to_string(kConsoleAnswerLimit / (1024 * 1024)) + " MiB: stopped after " +
         std::to_string(rows) + " rows; narrow the query with WHERE or LIMIT";
}

}  // namespace

Answer invoke_query_console(DbManager& db, const std::string& query, std::uint64_t ticket,
                            bool with_changes) {
  StatementStop& stops = db.conn->stops();
  if (ticket == 0) ticket = stops.draw();
  std::string json = with_changes ? "{\"rows\":[" : "[";
  std::set<std::string> written;
  std::uint64_t rows = 0;
  Status ran = Status::ok();
  {
    auto locked = db.conn->lock();
    sqlite3* connection = locked.db();
    {
      const StatementStop::Running running(stops, locked, ticket);
      if (running.stopped_before_start()) {
        ran = Status::error(sqlite3_errstr(SQLITE_INTERRUPT));
      } else {
        StatementHandle stmt;
        {
          // The authorizer is asked while the statement is compiled, triggers included.
          const WrittenTables watch(connection);
          ran = compile_one(connection, query, stmt);
          if (ran) written = watch.names();
        }
        if (ran) {
          const int columns = stmt != nullptr ? sqlite3_column_count(stmt.get()) : 0;
          ran = step_rows(connection, stmt.get(), [&](sqlite3_stmt* row) {
            if (rows > 0) json.push_back(',');
            json.push_back('[');
            for (int i = 0; i < columns; ++i) {
              // Looked at before each value: one wide cell can be as large as the bound.
              const std::size_t least = least_answer_bytes(row, i);
              if (json.size() + least > kConsoleAnswerLimit) {
                return Status::error(too_large_text(rows));
              }
              make_room(json, least + 32);
              if (i > 0) json.push_back(',');
              append_console_value(json, row, i);
            }
            json.push_back(']');
            ++rows;
            if (json.size() > kConsoleAnswerLimit) return Status::error(too_large_text(rows));
            return Status::ok();
          });
        }
      }
    }
    // The statement may have changed any table, or ended a transaction that held changes.
    forget_positions(locked);
  }
  if (!ran) return Answer::reject(ran.message());
  json.push_back(']');
  if (with_changes) {
    json.append(",\"changedTables\":");
    json.append(written_tables_json(written));
    json.push_back('}');
  }
  return Answer::json(std::move(json));
}

Answer invoke_query_console_stop(DbManager& db) {
  StatementStop& stops = db.conn->stops();
  stops.stop_through(stops.last_drawn());
  return Answer::null();
}

}  // namespace gridlark
