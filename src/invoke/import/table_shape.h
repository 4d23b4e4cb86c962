// The import's first field columns in one step. Every ALTER TABLE ... ADD COLUMN makes SQLite
// reparse the whole schema of the connection, every sheet's table and index, so adding a
// file's columns one statement at a time costs (columns x open sheets): with hundreds of files
// opened at once that grows with the square of their count. While the sheet table is still as
// its creation left it (no field column, no row, nothing else built on it), the same table is
// made at once instead: dropped and created again, with its base indexes, from the very CREATE
// text that the column additions would have left in the schema. The schema entries that SQLite
// then holds for the table are the ones the additions make, and the statements cost one pass
// over the schema each instead of a reparse of it.
//
// Every function expects the caller to hold the connection lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace gridlark {

// The CREATE TABLE text that the import's column additions for fields 1..`fields` (every
// text column, then every number column, then every date column) leave in the schema of a
// table made by the sheet's creation statement, followed by a semicolon.
std::string import_table_sql(std::string_view table, std::uint32_t fields);

// Gives `table` the columns of fields 1..`fields` in one transaction when it is exactly as its
// creation left it: only the three fixed columns, no row, its three base indexes and nothing
// else in the schema that names it, and not the table that brought the connection's
// AUTOINCREMENT bookkeeping into being (whose place in the schema would move). Answers whether
// it did; when not (for that or any failure) the connection and the table are as before, and
// the caller adds the columns one statement at a time.
bool shape_import_table(sqlite3* db, std::string_view table, std::uint32_t fields);

}  // namespace gridlark
