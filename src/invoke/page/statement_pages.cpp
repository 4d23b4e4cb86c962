// The strategies that need no selection: the default order from the cached positions, and
// the page statement (or its ids alone) with the cached positions.
#include "invoke/page/page_rows.h"
#include "invoke/page/page_statement.h"
#include "invoke/page/query_plan.h"
#include "invoke/page/strategies.h"
#include "invoke/sql/step_each.h"

namespace gridlark {

Result<StrategyPage> read_default_order_page(const PageRequest& request) {
  const SheetPositions& positions = request.sheet.positions;
  // Without scanning past `offset` rows.
  const auto [first, last] = page_slice(request.args, positions.ordered_ids.size());
  const std::vector<sqlite3_int64> ids(
      positions.ordered_ids.begin() + static_cast<std::ptrdiff_t>(first),
      positions.ordered_ids.begin() + static_cast<std::ptrdiff_t>(last));
  auto page = read_rows_by_id(request.locked, request.args, positions, ids);
  if (!page) return page.status();
  return StrategyPage{std::move(*page), SelectPath::kept_ids};
}

// The ids statement has the page statement's WHERE, ORDER BY and bounds, and the sort then
// carries only the key and the id instead of every requested cell. It is used only when
// SQLite walks both the same way, so rows with equal sort keys come in the same order as the
// page statement gives.
StrategyAnswer read_sorted_ids_page(const PageRequest& request) {
  const SelectArgs& args = request.args;
  const std::optional<StrategyPage> declined;
  // Without a limit every selected row is answered anyway.
  if (args.limit == 0) return declined;
  const std::string ids_sql = "SELECT id" + page_tail(args);
  auto full_plan = query_plan(request.locked, page_sql(args), request.values);
  if (!full_plan) return full_plan.status();
  auto ids_plan = query_plan(request.locked, ids_sql, request.values);
  if (!ids_plan) return ids_plan.status();
  if (*full_plan != *ids_plan) return declined;
  auto stmt = compile_page_statement(request.locked, ids_sql, request.values);
  if (!stmt) return stmt.status();
  std::vector<sqlite3_int64> ids;
  Status read = step_each(request.locked.db(), stmt->get(), [&](sqlite3_stmt* row) {
    ids.push_back(sqlite3_column_int64(row, 0));
    return true;
  });
  if (!read) return read;
  auto page = read_rows_by_id(request.locked, args, request.sheet.positions, ids);
  if (!page) return page.status();
  return std::optional{StrategyPage{std::move(*page), SelectPath::kept_sorted_ids}};
}

Result<StrategyPage> read_with_positions(const PageRequest& request) {
  auto page = read_page(request.locked, request.args, request.values);
  if (!page) return page.status();
  if (Status placed = add_positions(request.sheet.positions, *page); !placed) return placed;
  return StrategyPage{std::move(*page), SelectPath::kept_positions};
}

}  // namespace gridlark
