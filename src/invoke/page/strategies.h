// The ways of answering a page from what the page cache keeps (page/page_cache.h), each of
// which gives exactly the plain way's answer or declines. select_page (page/select.h) chooses
// among them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/command_args.h"
#include "invoke/page/page_cache.h"
#include "invoke/page/select.h"

namespace gridlark {

// One checked request, with the lock held and what is cached for its sheet.
struct PageRequest {
  const LockedConnection& locked;
  const SelectArgs& args;
  const std::vector<std::string>& values;  // the filter values, as check_select_request gives
  SheetCache& sheet;
};

// A page answered by a strategy; its `total` is the caller's to set.
struct StrategyPage {
  TablePage page;
  SelectPath path = SelectPath::plain;
  bool filtered_known = false;   // whether `page.filtered_total` is set
  bool wants_selection = false;  // a first page whose selection is to be built after it
};

// A strategy's answer: its page, nullopt when it declines, or the failure that ends the call.
using StrategyAnswer = Result<std::optional<StrategyPage>>;

// The default order without filters: the page's ids straight from the cached positions.
Result<StrategyPage> read_default_order_page(const PageRequest& request);

// A request of one sort column or none: a slice of its cached selection, built now when none
// is cached; before that, the first pages of a new sort (read_first_page). Declines what the
// selection cannot answer as the plain way does.
StrategyAnswer read_selection_page(const PageRequest& request);

// The first pages of a new sort without filters, before its selection is built. `plan` is
// the page statement's, `ties` the plain statement's order of equal keys (nullopt: unknown).
StrategyAnswer read_first_page(const PageRequest& request, const std::vector<std::string>& plan,
                               std::optional<TieOrder> ties);

// A sorted or filtered page in two steps, its ids first and then its rows by id; declines
// when SQLite would walk the two statements differently.
StrategyAnswer read_sorted_ids_page(const PageRequest& request);

// The page statement itself, with the positions from the cached ones.
Result<StrategyPage> read_with_positions(const PageRequest& request);

// The cached selection of `request`, built when none is cached that gives rows with equal
// sort keys in the order of the plain statement (`ties`, nullopt when the plan does not
// tell); nullptr when there is none to use (a sort that SQLite must do itself).
Result<RowSelection*> usable_selection(const PageRequest& request, std::optional<TieOrder> ties);

}  // namespace gridlark
