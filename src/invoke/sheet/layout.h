// The sheet table as a shared format: its name rules, its columns, its indexes, the table
// settings block run before every creation, and the exact statements that create, widen and
// index it. Every writer (new sheet, import) goes through these so the tables they make are
// the same wherever the format allows.
//
// Table layout: id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER, then
// for field n the columns col_<n> TEXT, col_<n>_real REAL, col_<n>_date INTEGER. The functions
// that make or widen a sheet table take the held lock as their proof of holding it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "db_manager/db_manager.h"

namespace gridlark {

// SQLite allows 2000 columns per table; 3 fixed ones and 3 per field leave room for 665 fields
// (1,998 columns).
inline constexpr std::uint32_t kMaxSheetFields = 665;

// The five settings, in order, each but the last followed by a line feed (144 bytes).
inline constexpr std::string_view kTableSettingsBlock =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA temp_store = MEMORY;\n"
    "PRAGMA cache_size = -64000;\n"
    "PRAGMA locking_mode = EXCLUSIVE;";

// How a writer writes the generated names of a statement: the new sheet quotes them, the
// import writes some bare. Both forms mean the same since generated names hold only letters,
// digits and underscores.
enum class NameForm { quoted, bare };

std::string text_column_name(std::uint32_t n);  // col_<n>
std::string real_column_name(std::uint32_t n);  // col_<n>_real
std::string date_column_name(std::uint32_t n);  // col_<n>_date

// The table creation group as four statement texts (after the settings block).
std::string create_table_sql(std::string_view table);
std::string id_index_sql(std::string_view table);
std::string ordinal_index_sql(std::string_view table);
std::string deleted_at_index_sql(std::string_view table);

// One field column each. The text column is always quoted.
std::string add_text_column_sql(std::string_view table, std::uint32_t n);
std::string add_real_column_sql(std::string_view table, std::uint32_t n, NameForm form);
std::string add_date_column_sql(std::string_view table, std::uint32_t n, NameForm form);

// The number and date index of field n (index name always bare, no semicolon).
std::string real_index_sql(std::string_view table, std::uint32_t n, NameForm form);
std::string date_index_sql(std::string_view table, std::uint32_t n, NameForm form);

// The statement lists of the new sheet's steps, so that a worker makes its texts before it
// takes the lock: the creation group after the settings block (CREATE TABLE and the three base
// indexes), one field's three columns, and the typed indexes field by field.
std::vector<std::string> creation_statements(std::string_view table);
std::vector<std::string> field_column_statements(std::string_view table, std::uint32_t n);
std::vector<std::string> field_index_statements(std::string_view table, std::uint32_t fields);

// Executes each statement by itself, in order; stops at the first failure with its text.
Status execute_each(sqlite3* db, const std::vector<std::string>& statements);

// The same as one unit: the first failure undoes the statements before it (so a table never
// stays without its base indexes) and answers its text.
Status execute_as_one(sqlite3* db, const std::vector<std::string>& statements);

// Runs the settings block as one batch on the connection.
Status run_table_settings(const LockedConnection& locked);

// The whole creation group: settings block, then CREATE TABLE and the three base indexes as
// one unit. Stops at the first failure with its text.
Status create_sheet_table(const LockedConnection& locked, std::string_view table);

// The new sheet's three columns of field n: text, number, date, in that order.
Status add_field_columns(const LockedConnection& locked, std::string_view table, std::uint32_t n);

// The new sheet's typed indexes: field by field, number index then date index.
Status create_field_indexes(const LockedConnection& locked, std::string_view table,
                            std::uint32_t fields);

// The import's typed indexes: every number index, then every date index, names bare.
std::vector<std::string> import_index_statements(std::string_view table, std::uint32_t fields);
Status create_import_indexes(const LockedConnection& locked, std::string_view table,
                             std::uint32_t fields);

}  // namespace gridlark
