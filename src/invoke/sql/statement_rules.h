// The one way the core runs SQL text on the shared connection, and the one rule that turns a
// database failure into a command's rejection text.
//
// Every text is compiled as exactly one statement: a second statement in the same text is
// refused rather than silently ignored or run, and a statement with parameter marks is refused
// because no command binds values to text it was sent. The caller holds the connection lock
// from before the compile until the statement is finalized; nothing here takes a lock, and no
// compiled statement outlives the call that made it.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/status.h"
#include "db_manager/sqlite_handles.h"

namespace gridlark {

inline constexpr std::string_view kMultipleStatements = "Multiple statements provided";
inline constexpr std::string_view kExecuteReturnedResults =
    "Execute returned results - did you mean to call query?";
// The refusal of work that cannot happen inside a transaction (a table creation, the storage
// switch) while one is open. The only transaction that outlives a command is one that the
// console began, since every other is ended before the lock is released, so that is the one
// it names.
inline constexpr std::string_view kConsoleTransactionOpen =
    "a transaction begun in the SQL console is still open; end it there with COMMIT or "
    "ROLLBACK, then try again";

// Whether the compiled statement may carry parameter marks. Only the core's own statements
// that bind their values (the page filters, the import's insert) allow them.
enum class Parameters { refused, allowed };

// Compiles `sql` as exactly one statement. On success `out` holds the statement, or stays
// empty when the text holds none (only blanks, semicolons or comments). Fails with the compile
// error text, "Multiple statements provided" when a second statement follows, or the
// parameter-count text when the statement has parameter marks and `params` refuses them, or
// the text of refuse_moved_database for a statement that may write. A
// text holding a NUL is refused before SQLite sees it ("nul byte found in provided data at
// position: " and the byte index), since SQLite would compile only what comes before the NUL.
Status compile_one(sqlite3* db, std::string_view sql, StatementHandle& out,
                   Parameters params = Parameters::refused);

// Refuses to write to a database file that was deleted, or moved away from its name, from
// outside the program: SQLite would go on writing into the file no name leads to any more, and
// everything written would be lost when the connection closes. The text names the file and
// says that a switch to memory or to another file keeps the data, which the connection still
// reads. A database in memory is never refused.
Status refuse_moved_database(sqlite3* db);
// Whether the connection's database file is no longer at its name.
bool database_has_moved(sqlite3* db);

// Compiles `sql` and steps it once. A step that yields a row fails with
// "Execute returned results - did you mean to call query?" (what the step did stays done); a
// text without a statement fails with "bad parameter or other API misuse".
Status execute_one(sqlite3* db, std::string_view sql);

// Called once per result row, before the next step; a failure it answers ends the reading
// with that failure.
using RowVisitor = std::function<Status(sqlite3_stmt*)>;

// Compiles `sql` and steps it to the end, handing every row to `on_row`.
Status read_rows(sqlite3* db, std::string_view sql, const RowVisitor& on_row);

// Steps an already compiled (and bound) statement to the end, handing every row to `on_row`,
// then resets it. A null statement fails like a text without one.
Status step_rows(sqlite3* db, sqlite3_stmt* stmt, const RowVisitor& on_row);

// The rejection text of a failure with result code `rc`: the connection's message when its
// current error code is `rc`, otherwise SQLite's generic text for `rc`; invalid UTF-8 in the
// message becomes U+FFFD.
std::string error_text(sqlite3* db, int rc);

// As error_text, for a failure to compile `sql`: a plain SQL error that SQLite located gives
// the message + " in " + sql + " at offset " + the byte offset.
std::string compile_error_text(sqlite3* db, int rc, std::string_view sql);

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal
// ill-formed subpart, as the Unicode standard recommends).
std::string to_valid_utf8(std::string_view bytes);

// The text of column `index` of the statement's current row, as long as SQLite says (NUL
// bytes included); empty for NULL. SQLite gives the right length only after the text itself
// was asked for, so the two calls stay together here.
std::string_view column_text(sqlite3_stmt* stmt, int index);

// Runs a text of several statements as one batch: each is compiled and stepped once, a row it
// answers is ignored, the first failure ends the batch with its text. Only for the core's own
// fixed texts (the table settings block).
Status run_batch(sqlite3* db, std::string_view sql);

}  // namespace gridlark
