// The target of the switch to a file may be written as an SQLite URI ("file:..."), but the
// URI only names the file: its parameters may not take the file out of SQLite's locking, out
// of the default VFS or out of the file system, or the working file of another program could
// be copied over, and a switch could end on a database that is no file at all.
#pragma once

#include <sqlite3.h>

#include <string>

#include "common/status.h"

namespace gridlark {

// Checks the connection just opened on `target`: refused when it uses another VFS than the
// default one, when its URI switches locking off ("nolock") or declares the file unchanging
// ("immutable"), or when a URI led to an in-memory or temporary database instead of a file.
Status refuse_unsafe_target(sqlite3* db, const std::string& target);

}  // namespace gridlark
