// invoke_create_sheet and its worker: an empty sheet of `column` fields and `record` rows,
// built in the background and announced with "emit-open".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/event_sink.h"

namespace gridlark {

// SQLite's limit on the length of one statement (its default, which the build keeps).
inline constexpr std::uint64_t kSqlLengthLimit = 1'000'000'000;

// The exact byte length of rows_statement(table, fields, rows), computed without building it.
std::uint64_t rows_statement_length(std::string_view table, std::uint32_t fields,
                                    std::uint32_t rows);

// INSERT INTO "<t>" (ordinal, "col_1", ...) VALUES (1.000000, '', ...), (2.000000, ...), ...
std::string rows_statement(std::string_view table, std::uint32_t fields, std::uint32_t rows);

// Refuses a request that could only fail later: more fields than a table can hold, or a rows
// statement past SQLite's length limit.
Status check_new_sheet(std::string_view table, std::uint32_t fields, std::uint32_t rows);

// The worker's body: table, fields, rows, indexes, each under its own hold of the lock, then
// "emit-open" once the lock is free. A failing step drops the half-built table, releases the
// lock and reports "emit-error".
void create_sheet_worker(WindowRef window, std::string table, ConnectionHandle conn,
                         std::uint32_t fields, std::uint32_t rows);

}  // namespace gridlark
