#include "invoke/page/sheet_positions.h"

#include <bit>
#include <string>

#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// SQLite's ORDER BY equality of two ordinals: NULLs tie with each other, numbers by value.
// Any other type counts as a tie, which only makes the answer take a slower way.
bool same_ordinal(sqlite3_stmt* stmt, int previous_type, double previous) {
  const int type = sqlite3_column_type(stmt, 1);
  if (type == SQLITE_NULL || previous_type == SQLITE_NULL) return type == previous_type;
  const bool numbers = (type == SQLITE_INTEGER || type == SQLITE_FLOAT) &&
                       (previous_type == SQLITE_INTEGER || previous_type == SQLITE_FLOAT);
  return !numbers || sqlite3_column_double(stmt, 1) == previous;
}

}  // namespace

std::int64_t SheetPositions::position_of(sqlite3_int64 id) const {
  if (!dense.empty()) {
    // Unsigned, so that ids far apart (the whole 64-bit range) cannot overflow.
    const std::uint64_t slot =
        static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(dense_base);
    return slot < dense.size() ? dense[static_cast<std::size_t>(slot)] : 0;
  }
  const auto it =
      std::lower_bound(by_id.begin(), by_id.end(), id,
                       [](const auto& entry, sqlite3_int64 v) { return entry.first < v; });
  return (it != by_id.end() && it->first == id) ? it->second : 0;
}

void SheetPositions::mark_deleted() {
  deleted_marks.clear();
  if (!deleted.empty()) {
    const std::uint64_t span =
        static_cast<std::uint64_t>(deleted.back()) - static_cast<std::uint64_t>(deleted.front());
    // At most a bit for each of twice the rows: little beside the positions themselves.
    if (span < 2 * static_cast<std::uint64_t>(ordered_ids.size() + deleted.size()) + 65536) {
      deleted_base = deleted.front();
      deleted_marks.assign(static_cast<std::size_t>(span / 64 + 1), 0);
      for (const sqlite3_int64 id : deleted) {
        const std::uint64_t slot =
            static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(deleted_base);
        deleted_marks[static_cast<std::size_t>(slot / 64)] |= std::uint64_t{1} << (slot % 64);
      }
    }
  }
}

void SheetPositions::index_ids() {
  mark_deleted();
  dense.clear();
  by_id.clear();
  if (ordered_ids.empty()) return;
  const auto [low, high] = std::minmax_element(ordered_ids.begin(), ordered_ids.end());
  const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
  // Twice the live count leaves room for deleted rows and gaps of removed ids.
  if (span < 2 * static_cast<std::uint64_t>(ordered_ids.size()) + 1024) {
    dense_base = *low;
    dense.assign(static_cast<std::size_t>(span + 1), 0);
    for (std::size_t p = 0; p < ordered_ids.size(); ++p) {
      const std::uint64_t slot =
          static_cast<std::uint64_t>(ordered_ids[p]) - static_cast<std::uint64_t>(dense_base);
      dense[static_cast<std::size_t>(slot)] = static_cast<std::uint32_t>(p + 1);
    }
    return;
  }
  by_id.reserve(ordered_ids.size());
  for (std::size_t p = 0; p < ordered_ids.size(); ++p) {
    by_id.emplace_back(ordered_ids[p], static_cast<std::uint32_t>(p + 1));
  }
  std::sort(by_id.begin(), by_id.end());
}

Result<SheetPositions> build_positions(const LockedConnection& locked, std::string_view table) {
  sqlite3* db = locked.db();
  SheetPositions out;
  const std::string name = quote_identifier(table);
  // The deleted rows are few and found through the deleted_at index; the sheet order is then
  // a walk of the ordinal index, which holds the ordinal and the id and so never reads the
  // wide rows themselves. Without that index SQLite sorts, with the same result.
  std::vector<sqlite3_int64>& deleted = out.deleted;
  if (Status read = read_rows(db, "SELECT id FROM " + name + " WHERE deleted_at IS NOT NULL",
                              [&](sqlite3_stmt* stmt) {
                                deleted.push_back(sqlite3_column_int64(stmt, 0));
                                return Status::ok();
                              });
      !read) {
    return read;
  }
  std::sort(deleted.begin(), deleted.end());
  int previous_type = -1;
  double previous = 0;
  const Status read =
      read_rows(db, "SELECT id, ordinal FROM " + name + " ORDER BY ordinal ASC, id ASC",
                [&](sqlite3_stmt* stmt) {
                  const sqlite3_int64 id = sqlite3_column_int64(stmt, 0);
                  if (!deleted.empty() && std::binary_search(deleted.begin(), deleted.end(), id)) {
                    return Status::ok();
                  }
                  if (out.ordered_ids.size() >= UINT32_MAX)
                    return Status::error("too many rows to keep");
                  if (previous_type >= 0 && !out.ordinal_ties) {
                    out.ordinal_ties = same_ordinal(stmt, previous_type, previous);
                  }
                  previous_type = sqlite3_column_type(stmt, 1);
                  previous = sqlite3_column_double(stmt, 1);
                  out.ordered_ids.push_back(id);
                  return Status::ok();
                });
  if (!read) return read;
  out.index_ids();
  return out;
}

}  // namespace gridlark
