// The first pages of a new sort, before its selection is built: the plain statement itself
// when its plan walks an index in the page order (it stops at the page's end), else the ids
// of the page order's first rows (page/first_rows.h), or a slice of those that an earlier pass
// over the column found, and the page's rows by id.
#include "invoke/page/first_rows.h"
#include "invoke/page/page_rows.h"
#include "invoke/page/page_statement.h"
#include "invoke/page/query_plan.h"
#include "invoke/page/sort_keys.h"
#include "invoke/page/strategies.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// The largest page end (offset + limit) that a new sort answers without its selection: a walk
// of an index passes that many rows, a pass that keeps the best rows keeps as many.
constexpr std::uint64_t kFirstPageRows = 10000;
// A walk that may pass more rows than this, the deleted ones counted, is left to the selection.
constexpr std::uint64_t kFirstPageWalk = 20000;
// How many pages past the one asked for a pass over the sort column keeps as leading rows: the
// pages that a user paging on at once asks for before the selection is built.
constexpr std::uint64_t kLeadingPages = 2;

// The ids of the page order's first `count` rows by a walk of the sort column's own index,
// without looking at the rows (the cached positions tell the live ones), where SQLite would
// search the deleted_at index and sort. Declines when the column has no index of its own that
// orders by it alone, or the walk would pass too many rows.
Result<std::optional<std::vector<sqlite3_int64>>> walk_sort_index(const PageRequest& request,
                                                                  TieOrder ties,
                                                                  std::size_t count) {
  const SelectArgs& args = request.args;
  const auto& [column, direction] = *args.order.begin();
  const std::optional<std::vector<sqlite3_int64>> declined;
  const std::string walk_sql = "SELECT id, " + quote_identifier(column) + " FROM " +
                               quote_identifier(args.table) + " ORDER BY " +
                               quote_identifier(column) + " " + direction;
  auto walk_plan = query_plan(request.locked, walk_sql, {});
  if (!walk_plan) return walk_plan.status();
  if (walk_plan->size() != 1) return declined;
  const auto index = walked_index(args.table, (*walk_plan)[0]);
  if (!index || !index->condition.empty()) return declined;
  auto alone = orders_by_alone(request.locked, index->index, column);
  if (!alone) return alone.status();
  if (!*alone) return declined;
  return first_ids_by_walk(request.locked, walk_sql, direction == "desc", ties,
                           request.sheet.positions, count);
}

}  // namespace

StrategyAnswer read_first_page(const PageRequest& request, const std::vector<std::string>& plan,
                               std::optional<TieOrder> ties) {
  const SelectArgs& args = request.args;
  const SheetPositions& positions = request.sheet.positions;
  const std::optional<StrategyPage> declined;
  if (!args.filters.empty() || args.limit == 0 || args.order.size() != 1) return declined;
  // Compared without the sum first, which wraps for bounds near the top of the 64-bit range.
  if (args.limit > kFirstPageRows || args.offset > kFirstPageRows - args.limit) return declined;
  const std::uint64_t end = args.offset + args.limit;
  // One step and no sort of SQLite's own: the rows come in the page order.
  if (plan.size() == 1 && end + positions.deleted.size() <= kFirstPageWalk) {
    auto page = read_page(request.locked, args, request.values);
    if (!page) return page.status();
    if (Status placed = add_positions(positions, *page); !placed) return placed;
    return std::optional{StrategyPage{std::move(*page), SelectPath::first_page_statement}};
  }
  if (!ties) return declined;
  const auto& [column, direction] = *args.order.begin();
  std::optional<LeadingRows>& leading = request.sheet.leading;
  const std::string key = selection_key(args, request.values);
  SelectPath path = SelectPath::first_page_leading;
  std::vector<sqlite3_int64> ids;
  // Found by a pass over the column, which a column of its own index never needed: the same
  // checks would send this page to a pass again.
  if (leading && leading->cover(key, *ties, static_cast<std::size_t>(end))) {
    const std::size_t last = std::min(static_cast<std::size_t>(end), leading->ids.size());
    ids.assign(leading->ids.begin(), leading->ids.begin() + static_cast<std::ptrdiff_t>(last));
  } else {
    auto by_bytes = sorts_by_bytes(request.locked, args.table, column);
    if (!by_bytes) return by_bytes.status();
    if (!*by_bytes) return declined;
    auto walked = walk_sort_index(request, *ties, static_cast<std::size_t>(end));
    if (!walked) return walked.status();
    if (*walked) {
      path = SelectPath::first_page_index;
      ids = std::move(**walked);
    } else {
      path = SelectPath::first_page_top;
      // The heap of the pass grows with the rows it keeps, slowly: most rows are passed over
      // after one comparison with its last row whatever its size.
      const std::uint64_t count = std::min(kFirstPageRows, end + kLeadingPages * args.limit);
      auto best = first_sorted_ids(request.locked, args.table, column, direction == "desc", *ties,
                                   positions, static_cast<std::size_t>(count));
      if (!best) return best.status();
      leading = LeadingRows{key, *ties, std::move(*best), false};
      leading->complete = leading->ids.size() < count;
      const std::size_t last = std::min(static_cast<std::size_t>(end), leading->ids.size());
      ids.assign(leading->ids.begin(), leading->ids.begin() + static_cast<std::ptrdiff_t>(last));
    }
  }
  const std::size_t first = std::min(static_cast<std::size_t>(args.offset), ids.size());
  ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(first));
  auto page = read_rows_by_id(request.locked, args, positions, ids);
  if (!page) return page.status();
  return std::optional{StrategyPage{std::move(*page), path}};
}

}  // namespace gridlark
