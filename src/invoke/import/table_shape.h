// The import's sheet table, made with the first line's columns in one step. Every ALTER TABLE
// ... ADD COLUMN makes SQLite reparse the whole schema of the connection, every sheet's table
// and index, and every other schema change scans the whole schema once; with hundreds of files
// opened at once a table that is made and then widened three statements per field costs
// (columns x open sheets), which grows with the square of their count. So the import makes its
// table once the first record's width is known, from the very CREATE text that the column
// additions would have left in the schema: the entries that SQLite then holds for the table,
// and their order, are the ones that making the table and adding the columns leave.
//
// Every function expects the caller to hold the connection lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"
#include "db_manager/db_manager.h"

namespace gridlark {

// The CREATE TABLE text that the import's column additions for fields 1..`fields` (every
// text column, then every number column, then every date column) leave in the schema of a
// table made by the sheet's creation statement, followed by a semicolon.
std::string import_table_sql(std::string_view table, std::uint32_t fields);

// The table creation group with the columns of fields 1..`fields`: the settings block, then
// the CREATE TABLE of import_table_sql and the three base indexes as one unit. With no field it
// is the sheet's plain creation group.
Status create_import_table(const LockedConnection& locked, std::string_view table,
                           std::uint32_t fields);

}  // namespace gridlark
