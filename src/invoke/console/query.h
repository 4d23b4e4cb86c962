// invoke_query_console: one statement typed in the SQL console, run as typed, every result row
// answered as strings by storage class.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace gridlark {

// The most answer text a console query gathers: past it the query stops with a text that says
// so, instead of taking the machine's memory (the page would need several times as much again
// to parse and show it).
inline constexpr std::size_t kConsoleAnswerLimit = std::size_t{256} * 1024 * 1024;

// Appends the console's string for column `index` of the current row of `stmt` as a JSON
// string: NULL as "", INTEGER in decimal, REAL in shortest positional digits ("inf", "-inf"),
// TEXT with invalid UTF-8 replaced, BLOB as "[1, 2]".
void append_console_value(std::string& out, sqlite3_stmt* stmt, int index);

}  // namespace gridlark
