// The choice among the ways of answering a page: the cached ones in turn (page/strategies.h),
// and the plain one whenever they cannot answer.
#include "invoke/page/select.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "invoke/commands.h"
#include "invoke/page/page_rows.h"
#include "invoke/page/strategies.h"
#include "invoke/page/wanted_selection.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

constexpr std::string_view kOperators[] = {"=", "<>", "LIKE", ">", "<"};

// The page from the first cached way that answers, with the sheet's live count from the
// cached positions and the filtered count.
Result<StrategyPage> select_with_cache(const LockedConnection& locked, const SelectArgs& args,
                                       const std::vector<std::string>& values) {
  SheetCache scratch;
  auto sheet = cached_sheet(locked, args.table, scratch);
  if (!sheet) return sheet.status();
  const PageRequest request{locked, args, values, **sheet};
  const auto chosen = [&]() -> Result<StrategyPage> {
    if (args.filters.empty() && args.order.empty()) return read_default_order_page(request);
    for (const auto strategy : {read_selection_page, read_sorted_ids_page}) {
      auto answer = strategy(request);
      if (!answer) return answer.status();
      if (*answer) return std::move(**answer);
    }
    return read_with_positions(request);
  };
  auto answer = chosen();
  if (!answer) return answer;
  answer->page.total = (*sheet)->positions.live_count();
  if (!answer->filtered_known) {
    auto filtered = count_filtered(locked, args, values, answer->page.total);
    if (!filtered) return filtered.status();
    answer->page.filtered_total = *filtered;
  }
  return answer;
}

}  // namespace

Status check_select_request(const SelectArgs& args, std::vector<std::string>& values) {
  values.clear();
  for (const auto& filter : args.filters) {
    if (std::find(std::begin(kOperators), std::end(kOperators), filter.op) ==
        std::end(kOperators)) {
      return Status::error("invalid filter operator: " + filter.op);
    }
    auto content = unquote_literal(filter.value);
    if (!content) return Status::error("invalid filter value: " + filter.value);
    values.push_back(std::move(*content));
  }
  for (const auto& [column, direction] : args.order) {
    if (direction != "asc" && direction != "desc") {
      return Status::error("invalid sort direction: " + direction);
    }
  }
  return Status::ok();
}

Status select_page(const LockedConnection& locked, const SelectArgs& args, TablePage& page,
                   SelectPath* path, bool* build_after) {
  page = TablePage{};
  if (build_after != nullptr) *build_after = false;
  std::vector<std::string> values;
  if (Status checked = check_select_request(args, values); !checked) return checked;
  if (auto answer = select_with_cache(locked, args, values)) {
    page = std::move(answer->page);
    if (path != nullptr) *path = answer->path;
    // Inside an open transaction nothing is kept, so there is nothing to build.
    if (answer->wants_selection && sqlite3_get_autocommit(locked.db()) != 0) {
      const bool start = want_selection(locked, WantedSelection{args, std::move(values)});
      if (build_after != nullptr) *build_after = start;
    }
    return Status::ok();
  }
  if (path != nullptr) *path = SelectPath::plain;
  return select_page_plain(locked, args, page);
}

Answer invoke_select(DbManager& db, const SelectArgs& args) {
  TablePage page;
  std::vector<std::string> values;
  // A refused operator, direction or value is answered before the lock is taken.
  if (Status checked = check_select_request(args, values); !checked) {
    return Answer::reject(checked.message());
  }
  bool build_after = false;
  {
    auto locked = db.conn->lock();
    if (Status selected = select_page(locked, args, page, nullptr, &build_after); !selected) {
      return Answer::reject(selected.message());
    }
  }
  if (build_after) start_selection_build(db.conn);
  return Answer::json(respond_select_page(page));
}

}  // namespace gridlark
