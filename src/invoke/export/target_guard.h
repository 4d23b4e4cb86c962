// The targets an export refuses before it writes anything: the files whose replacement would
// destroy what the program still works with.
#pragma once

#include <string>

#include "common/status.h"

namespace gridlark {

// Refuses `target` when it is the working database file `database` (empty in memory) or one
// of the files SQLite keeps beside it, and when a running import is reading it. Files are
// compared, not spellings: a link, "..", or a relative path to one of them is refused as well.
Status refuse_protected_target(const std::string& target, const std::string& database);

}  // namespace gridlark
