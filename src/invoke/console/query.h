// invoke_query_console: one statement typed in the SQL console, run as typed, every result row
// answered as strings by storage class.
#pragma once

#include <sqlite3.h>

#include <string>

namespace gridlark {

// Appends the console's string for column `index` of the current row of `stmt` as a JSON
// string: NULL as "", INTEGER in decimal, REAL in shortest positional digits ("inf", "-inf"),
// TEXT with invalid UTF-8 replaced, BLOB as "[1, 2]".
void append_console_value(std::string& out, sqlite3_stmt* stmt, int index);

}  // namespace gridlark
