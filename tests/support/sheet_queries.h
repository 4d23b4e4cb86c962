// Short reads that tests make of what a command left behind: one value of a query, straight
// from the connection or through the driver's console command, and a folder's entries.
#pragma once

#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "support/driver_process.h"

namespace gridlark::test {

// The first column of the first row: "NULL" for a NULL, "<no row>" when there is no row, and
// "error: <message>" when the statement does not compile. Holds the connection lock meanwhile.
std::string scalar(DbManager& db, const std::string& sql);

// The same through invoke_query_console, which answers every value as text.
std::string scalar(DriverProcess& d, const std::string& sql);

// The names in `path`, sorted.
std::vector<std::string> folder_entries(const std::string& path);

}  // namespace gridlark::test
