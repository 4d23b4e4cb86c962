// What a sort or a filter of a sheet selects: every live row that the filters let through, in
// the page statement's order, as ids or, in sheet order, as marks of positions
// (page/positions.h). Built once by one pass over the rows that the filters let through
// (SQLite evaluates the filters) and a radix sort in memory; every later page of the same
// sort and filter is then a slice of it.
//
// SQLite's ORDER BY compares NULL before numbers (integers and reals by value), numbers before
// texts (byte by byte under the BINARY collation, a shorter text first), texts before blobs;
// the sort here follows the same rules. A sort column of another collation is left to SQLite.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/status.h"
#include "invoke/command_args.h"
#include "invoke/page/positions.h"
#include "invoke/sql/statement_rules.h"

namespace gridlark {

// The filters as SQL conditions joined by " AND ", each value a numbered parameter ?1, ?2, ...
std::string filter_conditions(const SelectArgs& args);

// Compiles a statement that names columns only: with the build's leniency for double-quoted
// literals off, so that a missing column fails with SQLite's own message instead of reading
// as a constant text.
Status compile_page_statement(sqlite3* db, const std::string& sql, StatementHandle& stmt);

// Whether SQLite orders `column` of `table` by the BINARY collation over UTF-8 bytes, as the
// sorts in memory do (false for a column that the table does not have).
Status sorts_by_bytes(sqlite3* db, const std::string& table, const std::string& column,
                      bool& answer);

// Binds the filter values as texts to ?1, ?2, ...
Status bind_filter_values(sqlite3* db, sqlite3_stmt* stmt, const std::vector<std::string>& values);

// The key of a request's selection: its sort (at most one column) and its filters.
std::string selection_key(const SelectArgs& args, const std::vector<std::string>& values);

// Builds the selection of `args` (at most one sort column; none means the sheet order), rows
// with equal sort keys in the order `ties` gives. `done` is false, and `out` unusable, when
// the sort is one SQLite must do itself (a column of another collation).
Status build_selection(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                       const SheetPositions& positions, TieOrder ties, KeptSelection& out,
                       bool& done);

}  // namespace gridlark
