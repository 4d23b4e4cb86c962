#include "invoke/page/wanted_selection.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "invoke/page/page_cache.h"
#include "invoke/page/page_statement.h"
#include "invoke/page/query_plan.h"
#include "invoke/page/select.h"
#include "invoke/page/selection_build.h"
#include "invoke/worker/spawn.h"

namespace gridlark {

namespace {

// The pass of a wished selection, and what it was made for.
struct WishScan {
  std::string table;
  std::uint64_t generation = 0;  // of the sheet's cache that the pass read the positions of
  std::optional<ScannedSelection> scanned;  // nullopt: nothing to build
  bool stopped = false;                     // the pass was given up for a command
};

// The pass over the rows of the wished selection, unless a usable one is cached already.
Result<WishScan> scan_wish(const LockedConnection& locked, const WantedSelection& wish,
                           const StopCheck& stop) {
  const SelectArgs& args = wish.args;
  WishScan scan;
  scan.table = args.table;
  // Inside an open transaction nothing is cached, so there is nothing to build.
  if (sqlite3_get_autocommit(locked.db()) == 0) return scan;
  SheetCache scratch;
  auto sheet = cached_sheet(locked, args.table, scratch);
  if (!sheet) return sheet.status();
  scan.generation = (*sheet)->generation;
  auto plan = query_plan(locked, page_sql(args), wish.values);
  if (!plan) return plan.status();
  auto ties = plain_tie_order(locked, args, *plan);
  if (!ties) return ties.status();
  // As a page asks for it: a cached selection with ties in another order than the plain
  // statement's is built again when that order is known.
  const RowSelection* cached = (*sheet)->find_selection(selection_key(args, wish.values));
  if (cached != nullptr && (!cached->has_ties || !*ties || *ties == cached->ties)) return scan;
  auto scanned = scan_selection(locked, args, wish.values, (*sheet)->positions,
                                ties->value_or(TieOrder::ascending_id), stop, &scan.stopped);
  if (!scanned) return scanned.status();
  scan.scanned = std::move(*scanned);
  return scan;
}

// Keeps a selection built apart from the lock, if the sheet is still as its pass read it.
void keep_built(const LockedConnection& locked, const WishScan& scan, RowSelection&& built) {
  auto sheet = unchanged_sheet(locked, scan.table, scan.generation);
  if (sheet && *sheet != nullptr) (*sheet)->keep_selection(std::move(built));
}

// The worker: wish after wish, each pass made again after every command that stopped it.
void build_wishes(const ConnectionHandle& conn) {
  const StopCheck stop = [&conn] { return conn->commands_waiting() > 0; };
  std::optional<WantedSelection> wish;
  for (;;) {
    WishScan scan;
    {
      auto locked = conn->lock_for_worker();
      if (auto newer = take_wanted_selection(locked)) wish = std::move(newer);
      if (!wish) {
        selection_build_ended(locked);
        return;
      }
      auto scanned = scan_wish(locked, *wish, stop);
      if (scanned && scanned->stopped) continue;  // the lock goes to the command first
      if (!scanned || !scanned->scanned) {
        wish.reset();
        continue;
      }
      scan = std::move(*scanned);
    }
    wish.reset();
    RowSelection built = order_selection(std::move(*scan.scanned));
    scan.scanned.reset();
    auto locked = conn->lock_for_worker();
    keep_built(locked, scan, std::move(built));
  }
}

}  // namespace

Status build_wanted_selection(const LockedConnection& locked) {
  std::optional<WantedSelection> wish = take_wanted_selection(locked);
  selection_build_ended(locked);
  if (!wish) return Status::ok();
  auto scan = scan_wish(locked, *wish, {});
  if (!scan) return scan.status();
  if (scan->scanned) keep_built(locked, *scan, order_selection(std::move(*scan->scanned)));
  return Status::ok();
}

void start_selection_build(const ConnectionHandle& conn) {
  const auto worker = [conn] {
    try {
      build_wishes(conn);
    } catch (const std::bad_alloc&) {
      // The wishes go with the worker, so that a later one starts a new build.
      auto locked = conn->lock_for_worker();
      (void)take_wanted_selection(locked);
      selection_build_ended(locked);
      throw;
    }
  };
  if (!try_spawn_worker(worker)) {
    auto locked = conn->lock();
    (void)take_wanted_selection(locked);
    selection_build_ended(locked);
  }
}

}  // namespace gridlark
