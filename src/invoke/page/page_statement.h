// The page statement, the SQL text of the plain way: "SELECT id, ordinal" and the requested
// columns, the filters as conditions over numbered parameters ?1, ?2, ... (so that the text
// the interface sent is never part of the SQL), " AND deleted_at IS NULL", the order and the
// bounds; and its parts, from which the other ways build statements that select the same rows.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "db_manager/sqlite_handles.h"
#include "invoke/command_args.h"

namespace gridlark {

// The filters as SQL conditions joined by " AND ", each value a numbered parameter.
std::string filter_conditions(const SelectArgs& args);

// "SELECT id, ordinal" and the requested columns.
std::string select_list(const SelectArgs& args);

// " FROM " the table " WHERE " the filters and "deleted_at IS NULL".
std::string where_clause(const SelectArgs& args);

// The page statement after its select list: where_clause, the order and the bounds.
std::string page_tail(const SelectArgs& args);

// The whole page statement.
std::string page_sql(const SelectArgs& args);

// Compiles a statement that names columns only, its filter values (as check_select_request
// gives them) bound as texts to ?1, ?2, ...: with the build's leniency for double-quoted
// literals off, so that a missing column fails with SQLite's own message instead of reading
// as a constant text.
Result<StatementHandle> compile_page_statement(const LockedConnection& locked,
                                               const std::string& sql,
                                               const std::vector<std::string>& values = {});

}  // namespace gridlark
