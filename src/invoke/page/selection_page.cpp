// A sorted or filtered page cut from what its sort and filter select, cached for the next
// pages of the same request: a slice on every page once it is built. The first pages of a new
// sort come before it (read_first_page), and ask for it to be built after the answer.
#include "invoke/page/page_rows.h"
#include "invoke/page/page_statement.h"
#include "invoke/page/query_plan.h"
#include "invoke/page/selection_build.h"
#include "invoke/page/strategies.h"

namespace gridlark {

Result<RowSelection*> usable_selection(const PageRequest& request, std::optional<TieOrder> ties) {
  const auto usable = [&](const RowSelection& selection) {
    return !selection.has_ties || (ties && *ties == selection.ties);
  };
  SheetCache& sheet = request.sheet;
  RowSelection* selection = sheet.find_selection(selection_key(request.args, request.values));
  if (selection == nullptr || (!usable(*selection) && ties)) {
    auto built = build_selection(request.locked, request.args, request.values, sheet.positions,
                                 ties.value_or(TieOrder::ascending_id));
    if (!built) return built.status();
    if (!*built) return static_cast<RowSelection*>(nullptr);
    selection = &sheet.keep_selection(std::move(**built));
  }
  return usable(*selection) ? selection : nullptr;
}

StrategyAnswer read_selection_page(const PageRequest& request) {
  const SelectArgs& args = request.args;
  const std::optional<StrategyPage> declined;
  if (args.order.size() > 1) return declined;
  auto plan = query_plan(request.locked, page_sql(args), request.values);
  if (!plan) return plan.status();
  auto ties = plain_tie_order(request.locked, args, *plan);
  if (!ties) return ties.status();
  if (request.sheet.find_selection(selection_key(args, request.values)) == nullptr) {
    auto first = read_first_page(request, *plan, *ties);
    if (!first) return first;
    if (*first) {
      StrategyPage& answer = **first;
      answer.page.filtered_total = static_cast<std::int64_t>(request.sheet.positions.live_count());
      answer.filtered_known = true;
      answer.wants_selection = true;
      return first;
    }
  }
  auto selection = usable_selection(request, *ties);
  if (!selection) return selection.status();
  if (*selection == nullptr) return declined;
  const RowSelection& chosen = **selection;
  const auto [first, last] = page_slice(args, chosen.size());
  auto page = read_rows_by_id(request.locked, args, request.sheet.positions,
                              chosen.slice(first, last, request.sheet.positions));
  if (!page) return page.status();
  page->filtered_total = static_cast<std::int64_t>(chosen.size());
  StrategyPage answer{std::move(*page), SelectPath::kept_selection};
  answer.filtered_known = true;
  return std::optional{std::move(answer)};
}

}  // namespace gridlark
