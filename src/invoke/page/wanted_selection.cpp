#include "invoke/page/wanted_selection.h"

#include "invoke/page/page_cache.h"
#include "invoke/page/page_statement.h"
#include "invoke/page/query_plan.h"
#include "invoke/page/select.h"
#include "invoke/page/strategies.h"
#include "invoke/worker/spawn.h"

namespace gridlark {

Status build_wanted_selection(const LockedConnection& locked) {
  std::optional<WantedSelection> wanted = take_wanted_selection(locked);
  if (!wanted || sqlite3_get_autocommit(locked.db()) == 0) return Status::ok();
  const SelectArgs& args = wanted->args;
  SheetCache scratch;
  auto sheet = cached_sheet(locked, args.table, scratch);
  if (!sheet) return sheet.status();
  auto plan = query_plan(locked, page_sql(args), wanted->values);
  if (!plan) return plan.status();
  auto ties = plain_tie_order(locked, args, *plan);
  if (!ties) return ties.status();
  const PageRequest request{locked, args, wanted->values, **sheet};
  auto selection = usable_selection(request, *ties);
  return selection ? Status::ok() : selection.status();
}

void start_selection_build(const ConnectionHandle& conn) {
  if (!try_spawn_worker([conn] {
        auto locked = conn->lock_for_worker();
        (void)build_wanted_selection(locked);
      })) {
    auto locked = conn->lock();
    (void)take_wanted_selection(locked);
  }
}

}  // namespace gridlark
