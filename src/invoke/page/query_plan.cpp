/*
 * Finds out, from SQLite's EXPLAIN QUERY PLAN text and an index's key columns, in which order the
 * plain page statement gives rows with equal sort keys. query_plan collects each plan step's
 * detail text, and walked_index reads the index name and condition out of one step.
 * orders_by_alone looks at the index's key columns, and plain_tie_order combines all three into a
 * TieOrder, or nullopt. Every call runs on a LockedConnection, so the connection is held
 * throughout.
 */
#include "invoke/page/query_plan.h"

#include "invoke/page/page_statement.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

struct IndexKey {
  std::string name;
  bool descending = false;
  std::string collation;
};

// The key columns of an index, in order.
Result<std::vector<IndexKey>> index_keys(const LockedConnection& locked, const std::string& index) {
  std::vector<IndexKey> keys;
  Status read = read_rows(
      locked.db(),
      "SELECT name, desc, coll FROM pragma_index_xinfo(" + quote_literal(index) + ") WHERE key = 1",
      [&](sqlite3_stmt* row) {
        // A key over an expression has a NULL name; it is kept as "".
        const auto* name = sqlite3_column_text(row, 0);
        const auto* collation = sqlite3_column_text(row, 2);
        keys.push_back(
            IndexKey{name != nullptr ? reinterpret_cast<const char*>(name) : "",
                     sqlite3_column_int(row, 1) != 0,
                     collation != nullptr ? reinterpret_cast<const char*>(collation) : ""});
        return Status::ok();
      });
  if (!read) return read;
  return keys;
}

}  // namespace

Result<std::vector<std::string>> query_plan(const LockedConnection& locked, const std::string& sql,
                                            const std::vector<std::string>& values) {
  // The filter values are bound here too, so the plan is that of the statement as it will actually
  // run.
  auto stmt = compile_page_statement(locked, "EXPLAIN QUERY PLAN " + sql, values);
  if (!stmt) return stmt.status();
  std::vector<std::string> steps;
  Status read = step_rows(locked.db(), stmt->get(), [&](sqlite3_stmt* row) {
    // Column 3 of an EXPLAIN QUERY PLAN row holds its detail text.
    const auto* detail = sqlite3_column_text(row, 3);
    steps.emplace_back(detail != nullptr ? reinterpret_cast<const char*>(detail) : "");
    return Status::ok();
  });
  if (!read) return read;
  return steps;
}

std::optional<WalkedIndex> walked_index(std::string_view table, const std::string& step) {
  for (const char* how : {"SCAN ", "SEARCH "}) {
    std::string head = how + std::string(table) + " USING INDEX ";
    // rfind(head, 0) is a prefix test; the plain form is tried first, then the covering one.
    if (step.rfind(head, 0) != 0) head = how + std::string(table) + " USING COVERING INDEX ";
    if (step.rfind(head, 0) != 0) continue;
    const std::string rest = step.substr(head.size());
    // "SEARCH t USING INDEX ix (deleted_at=?)" gives index "ix" and condition "(deleted_at=?)",
    // parentheses kept; "SCAN t USING INDEX ix" has no " (" and gives condition "".
    const std::size_t space = rest.find(" (");
    if (space == std::string::npos) return WalkedIndex{rest, std::string()};
    return WalkedIndex{rest.substr(0, space), rest.substr(space + 1)};
  }
  return std::nullopt;
}

Result<bool> orders_by_alone(const LockedConnection& locked, const std::string& index,
                             std::string_view column) {
  auto keys = index_keys(locked, index);
  if (!keys) return keys.status();
  // An index on (name, id), on name DESC or on name COLLATE NOCASE answers false.
  return keys->size() == 1 && same_identifier((*keys)[0].name, column) && !(*keys)[0].descending &&
         same_identifier((*keys)[0].collation, "BINARY");
}

// A temporary sort fed in id order (a scan of the table, or a search of the deleted_at index)
// keeps rows with equal keys by ascending id: with a LIMIT its sorter numbers the rows it
// receives. A walk of the sort column's own index gives them in the walk's direction.
Result<std::optional<TieOrder>> plain_tie_order(const LockedConnection& locked,
                                                const SelectArgs& args,
                                                const std::vector<std::string>& plan) {
  // Without a sort, the page order is the ordinal column, ascending.
  const std::string column = args.order.empty() ? "ordinal" : args.order.begin()->first;
  const bool descending = !args.order.empty() && args.order.begin()->second == "desc";
  const std::optional<TieOrder> unknown;
  if (plan.size() == 2 && plan[1] == "USE TEMP B-TREE FOR ORDER BY") {
    // Without a LIMIT, the sorter does not number its rows, so ids do not settle the ties.
    if (args.limit == 0) return unknown;
    // A plain scan of the table walks it by id.
    bool in_id_order = plan[0] == "SCAN " + args.table;
    const auto walked = walked_index(args.table, plan[0]);
    // A search of the deleted_at index feeds rows in id order only if that index keys deleted_at
    // alone.
    if (walked && walked->condition == "(deleted_at=?)") {
      auto alone = orders_by_alone(locked, walked->index, "deleted_at");
      if (!alone) return alone.status();
      in_id_order = *alone;
    }
    if (in_id_order) return std::optional{TieOrder::ascending_id};
    return unknown;
  }
  // Any other shape of plan tells nothing.
  if (plan.size() != 1) return unknown;
  const auto walked = walked_index(args.table, plan[0]);
  // An equality on the column leaves the walk's direction open.
  if (!walked || walked->condition.find('=') != std::string::npos) return unknown;
  auto alone = orders_by_alone(locked, walked->index, column);
  if (!alone) return alone.status();
  if (!*alone) return unknown;
  // Walking the column's own index ascending gives equal keys by ascending id; a descending sort
  // walks it backwards, so by descending id.
  return std::optional{descending ? TieOrder::descending_id : TieOrder::ascending_id};
}

}  // namespace gridlark
