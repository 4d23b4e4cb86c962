// What SQLite's query plan tells about a statement: whether two statements walk the rows the
// same way, which index a step walks, and so in which order the page statement gives rows with
// equal sort keys.
//
// The plan is read from the text of EXPLAIN QUERY PLAN, which SQLite does not promise to keep
// from one release to the next. Relying on it is safe here because every reading only ever
// declines: a step that reads otherwise than expected makes the faster ways step aside for the
// plain one, never answer differently. An SQLite upgrade that changes the text therefore shows
// as pages answered the plain way, and the equivalence test, which counts the ways taken,
// fails on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/command_args.h"
#include "invoke/page/value_order.h"

namespace gridlark {

// The steps of the plan of `sql` (its filter values bound), one detail text each.
Result<std::vector<std::string>> query_plan(const LockedConnection& locked, const std::string& sql,
                                            const std::vector<std::string>& values);

// The index that a plan step "SCAN <t> USING [COVERING] INDEX <i>" or "SEARCH <t> USING
// [COVERING] INDEX <i> (...)" walks, with the step's condition ("" for a scan); nullopt for any
// other step.
struct WalkedIndex {
  std::string index;
  std::string condition;
};
std::optional<WalkedIndex> walked_index(std::string_view table, const std::string& step);

// Whether `index` orders by `column` alone, ascending, under the BINARY collation, so that
// rows with equal values follow each other by id.
Result<bool> orders_by_alone(const LockedConnection& locked, const std::string& index,
                             std::string_view column);

// How the plain page statement of `args`, whose plan is `plan`, orders rows with equal sort
// keys; nullopt when the plan does not tell.
Result<std::optional<TieOrder>> plain_tie_order(const LockedConnection& locked,
                                                const SelectArgs& args,
                                                const std::vector<std::string>& plan);

}  // namespace gridlark
