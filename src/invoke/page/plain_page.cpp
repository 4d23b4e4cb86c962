// The plain algorithm: the count, the page statement, and the positions of every live row
// numbered by ROW_NUMBER() on each call.
#include <unordered_map>

#include "invoke/page/page_rows.h"
#include "invoke/page/page_statement.h"
#include "invoke/page/select.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// Counts the table's live rows regardless of the filters; this becomes page.total.
Result<std::int64_t> count_live(const LockedConnection& locked, const std::string& table) {
  std::int64_t total = 0;
  Status read = read_rows(
      locked.db(), "SELECT COUNT(*) FROM " + quote_identifier(table) + " WHERE deleted_at IS NULL;",
      [&](sqlite3_stmt* stmt) {
        total = sqlite3_column_int64(stmt, 0);
        return Status::ok();
      });
  if (!read) return read;
  return total;
}

}  // namespace

// Without filters every live row passes, so the known total is answered without a query.
Result<std::int64_t> count_filtered(const LockedConnection& locked, const SelectArgs& args,
                                    const std::vector<std::string>& values, std::int64_t total) {
  if (args.filters.empty()) return total;
  auto stmt = compile_page_statement(locked, "SELECT COUNT(*)" + where_clause(args), values);
  if (!stmt) return stmt.status();
  std::int64_t filtered = 0;
  Status read = step_rows(locked.db(), stmt->get(), [&](sqlite3_stmt* row) {
    filtered = sqlite3_column_int64(row, 0);
    return Status::ok();
  });
  if (!read) return read;
  return filtered;
}

Status select_page_plain(const LockedConnection& locked, const SelectArgs& args, TablePage& page) {
  // Cleared first so nothing of an earlier answer remains in the caller's page.
  page = TablePage{};
  std::vector<std::string> values;
  if (Status checked = check_select_request(args, values); !checked) return checked;
  auto total = count_live(locked, args.table);
  if (!total) return total.status();
  auto read = read_page(locked, args, values);
  if (!read) return read.status();
  page = std::move(*read);
  page.total = *total;
  // Maps each page id to its row index so the full numbering below can set ordinals in page order.
  std::unordered_map<sqlite3_int64, std::size_t> slot;
  slot.reserve(page.ids.size());
  for (std::size_t i = 0; i < page.ids.size(); ++i) slot.emplace(page.ids[i], i);
  // Ordinals start at 0; a page row the numbering does not reach keeps 0.
  page.ordinals.assign(page.ids.size(), 0.0);
  auto filtered = count_filtered(locked, args, values, page.total);
  if (!filtered) return filtered.status();
  page.filtered_total = *filtered;
  // Numbers every live row in sheet order on each call, the same order as build_positions. Live
  // rows with (ordinal, id) of (5, 7), (5, 2) and (3, 9) get 9→1, 2→2 and 7→3; only ids on the
  // page are kept.
  return read_rows(locked.db(),
                   "SELECT id, ROW_NUMBER() OVER (ORDER BY ordinal ASC, id ASC) AS ordinal_id "
                   "FROM " +
                       quote_identifier(args.table) + " WHERE deleted_at IS NULL",
                   [&](sqlite3_stmt* stmt) {
                     const auto it = slot.find(sqlite3_column_int64(stmt, 0));
                     if (it != slot.end())
                       page.ordinals[it->second] = sqlite3_column_double(stmt, 1);
                     return Status::ok();
                   });
}

}  // namespace gridlark
