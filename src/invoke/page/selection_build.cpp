#include "invoke/page/selection_build.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "invoke/page/page_statement.h"
#include "invoke/sql/step_each.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// How many rows the pass reads between two looks at whether it is to be given up: a few
// milliseconds at most.
constexpr std::size_t kRowsBetweenStopChecks = 1024;

std::string scan_sql(const SelectArgs& args) {
  std::string sql = "SELECT id";
  if (!args.order.empty()) sql += ", " + quote_identifier(args.order.begin()->first);
  sql += " FROM " + quote_identifier(args.table);
  if (!args.filters.empty()) sql += " WHERE " + filter_conditions(args);
  return sql;
}

// Runs the pass and calls `on_row` with each row's statement and id, live or not; `stop` is
// asked every few thousand rows.
template <typename OnRow>
Status scan_rows(const LockedConnection& locked, const std::string& sql,
                 const std::vector<std::string>& values, const StopCheck& stop, bool& stopped,
                 OnRow on_row) {
  auto stmt = compile_page_statement(locked, sql, values);
  if (!stmt) return stmt.status();
  std::size_t until_check = kRowsBetweenStopChecks;
  return step_each(locked.db(), stmt->get(), [&](sqlite3_stmt* row) {
    if (stop && --until_check == 0) {
      until_check = kRowsBetweenStopChecks;
      if (stop()) {
        stopped = true;
        return false;
      }
    }
    on_row(row, sqlite3_column_int64(row, 0));
    return true;
  });
}

// The sheet order of the rows that the filters let through, as marks of their positions.
// With dense ids the pass marks each id in a bitmap (small enough to stay in the processor's
// cache, where the positions read in the pass's order would be a cache miss a row), and one
// walk of the positions by id turns the marked ids into marked positions; a row that is not
// live has no position, so it needs no test of its own. Sparse ids are marked by their
// positions directly.
Status scan_in_sheet_order(const LockedConnection& locked, const SelectArgs& args,
                           const std::vector<std::string>& values, const SheetPositions& positions,
                           const StopCheck& stop, bool& stopped, RowSelection& out) {
  const std::string sql = scan_sql(args);
  out.has_ties = positions.ordinal_ties;
  out.ties = TieOrder::ascending_id;
  out.marked = true;
  PositionMarks& marks = out.marks;
  marks.words.assign((positions.ordered_ids.size() + 63) / 64, 0);
  if (!positions.dense.empty()) {
    const std::size_t slots = positions.dense.size();
    const auto base = static_cast<std::uint64_t>(positions.dense_base);
    std::vector<std::uint64_t> ids((slots + 63) / 64, 0);
    const Status scanned =
        scan_rows(locked, sql, values, stop, stopped, [&](sqlite3_stmt*, sqlite3_int64 id) {
          // Unsigned, so that an id below the base wraps past the end and is skipped.
          const std::uint64_t slot = static_cast<std::uint64_t>(id) - base;
          if (slot < slots) ids[slot / 64] |= std::uint64_t{1} << (slot % 64);
        });
    if (!scanned || stopped) return scanned;
    for (std::size_t w = 0; w < ids.size(); ++w) {
      for (std::uint64_t bits = ids[w]; bits != 0; bits &= bits - 1) {
        const auto slot = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        if (const std::uint32_t position = positions.dense[slot]; position != 0) {
          marks.mark(position);
        }
      }
    }
  } else {
    const Status scanned =
        scan_rows(locked, sql, values, stop, stopped, [&](sqlite3_stmt*, sqlite3_int64 id) {
          // Position 0 stands for a row that is not live.
          const auto position = static_cast<std::size_t>(positions.position_of(id));
          if (position != 0) marks.mark(position);
        });
    if (!scanned || stopped) return scanned;
  }
  marks.count_marks();
  return Status::ok();
}

SortRow sort_row(sqlite3_stmt* stmt, sqlite3_int64 id, LargeVector<char>& bytes,
                 LargeVector<SortRow>& rows, DistinctValues& distinct) {
  SortRow row;
  row.id = id;
  switch (sqlite3_column_type(stmt, 1)) {
    case SQLITE_NULL:
      break;
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
      row.kind = ValueKind::number;
      row.integer = true;
      row.prefix = real_order(static_cast<double>(v));
      row.extra = static_cast<std::uint64_t>(v);
      break;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(stmt, 1);
      row.kind = ValueKind::number;
      row.prefix = real_order(v);
      row.extra = std::bit_cast<std::uint64_t>(v);
      break;
    }
    default: {
      const bool text = sqlite3_column_type(stmt, 1) == SQLITE_TEXT;
      const auto* data = text ? sqlite3_column_text(stmt, 1)
                              : static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1));
      row.kind = text ? ValueKind::text : ValueKind::blob;
      if (distinct.active()) {
        if (const auto slot = distinct.slot(row.kind, data, length)) {
          row.ranked = true;
          row.extra = *slot;
          break;
        }
        distinct.release(rows, bytes);
      }
      keep_bytes(row, data, length, bytes);
      break;
    }
  }
  return row;
}

constexpr std::uint32_t kNullSlot = UINT32_MAX;

// Turns the rows kept as ids and slots into sort rows, once a value comes that is neither
// NULL nor one of the few distinct ones.
void to_sort_rows(ScannedSelection& s) {
  s.ranked_only = false;
  s.rows.reserve(s.live_rows);
  for (std::size_t i = 0; i < s.ranked_ids.size(); ++i) {
    SortRow row;
    row.id = s.ranked_ids[i];
    if (const std::uint32_t slot = s.ranked_slots[i]; slot != kNullSlot) {
      row.kind = s.distinct.kind_of(slot);
      row.ranked = true;
      row.extra = slot;
    }
    s.rows.push_back(row);
  }
  LargeVector<sqlite3_int64>().swap(s.ranked_ids);
  LargeVector<std::uint32_t>().swap(s.ranked_slots);
}

Status scan_sorted(const LockedConnection& locked, const SelectArgs& args,
                   const std::vector<std::string>& values, const SheetPositions& positions,
                   const StopCheck& stop, bool& stopped, ScannedSelection& s) {
  // A column of categories is placed by rank without its rows ever being held for a sort.
  // Sized for every live row at once: growing a vector of a million rows step by step copies
  // it and touches fresh memory several times over.
  s.live_rows = positions.ordered_ids.size();
  s.ranked_ids.reserve(s.live_rows);
  s.ranked_slots.reserve(s.live_rows);
  bool any = false;
  sqlite3_int64 last_id = 0;
  return scan_rows(
      locked, scan_sql(args), values, stop, stopped, [&](sqlite3_stmt* stmt, sqlite3_int64 id) {
        if (!positions.is_live_row(id)) return;
        if (any && id < last_id) s.ids_ascending = false;
        any = true;
        last_id = id;
        if (s.ranked_only) {
          const int type = sqlite3_column_type(stmt, 1);
          if (type == SQLITE_NULL) {
            s.ranked_ids.push_back(id);
            s.ranked_slots.push_back(kNullSlot);
            return;
          }
          if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const bool text = type == SQLITE_TEXT;
            const auto* data =
                text ? sqlite3_column_text(stmt, 1)
                     : static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
            const auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1));
            if (const auto slot =
                    s.distinct.slot(text ? ValueKind::text : ValueKind::blob, data, length)) {
              s.ranked_ids.push_back(id);
              s.ranked_slots.push_back(*slot);
              return;
            }
          }
          to_sort_rows(s);
        }
        s.rows.push_back(sort_row(stmt, id, s.bytes, s.rows, s.distinct));
        const SortRow& row = s.rows.back();
        s.null_or_ranked &= row.kind == ValueKind::null || row.ranked;
      });
}

// The selection of `count` rows that are all NULL or ranked, given in ascending id order, row
// i of rank rank_of(i) (0 for NULL, then the values' ranks from 1): their ids placed by rank
// in one counting pass and one placing pass instead of a sort, each rank's rows then in the
// order of `ties`.
template <typename RankOf, typename IdOf>
void select_by_rank(std::size_t count, std::size_t ranks, bool descending, TieOrder ties,
                    RankOf rank_of, IdOf id_of, RowSelection& out) {
  const std::size_t buckets = ranks + 1;
  const auto bucket = [&](std::size_t i) {
    const std::size_t b = rank_of(i);
    return descending ? buckets - 1 - b : b;
  };
  std::vector<std::size_t> next(buckets + 1, 0);
  for (std::size_t i = 0; i < count; ++i) ++next[bucket(i) + 1];
  out.has_ties = false;
  for (std::size_t b = 1; b < next.size(); ++b) {
    out.has_ties = out.has_ties || next[b] > 1;
    next[b] += next[b - 1];
  }
  out.ids.resize(count);
  if (ties == TieOrder::ascending_id) {
    for (std::size_t i = 0; i < count; ++i) out.ids[next[bucket(i)]++] = id_of(i);
  } else {
    // Visited backwards, each rank's ids are placed downwards.
    for (std::size_t i = count; i-- > 0;) out.ids[next[bucket(i)]++] = id_of(i);
  }
  out.ties = ties;
}

}  // namespace

Result<std::optional<ScannedSelection>> scan_selection(
    const LockedConnection& locked, const SelectArgs& args, const std::vector<std::string>& values,
    const SheetPositions& positions, TieOrder ties, const StopCheck& stop, bool* stopped) {
  bool given_up = false;
  const std::optional<ScannedSelection> declined;
  ScannedSelection s;
  s.selection.key = selection_key(args, values);
  s.selection.ties = ties;
  if (args.order.empty()) {
    RowSelection out;
    out.key = s.selection.key;
    Status scanned = scan_in_sheet_order(locked, args, values, positions, stop, given_up, out);
    if (!scanned) return scanned;
    if (stopped != nullptr) *stopped = given_up;
    if (given_up) return declined;
    s.finished = std::move(out);
    return std::optional{std::move(s)};
  }
  const auto& [column, direction] = *args.order.begin();
  auto by_bytes = sorts_by_bytes(locked, args.table, column);
  if (!by_bytes) return by_bytes.status();
  if (!*by_bytes) return declined;
  s.descending = direction == "desc";
  Status scanned = scan_sorted(locked, args, values, positions, stop, given_up, s);
  if (!scanned) return scanned;
  if (stopped != nullptr) *stopped = given_up;
  if (given_up) return declined;
  return std::optional{std::move(s)};
}

RowSelection order_selection(ScannedSelection&& scanned) {
  ScannedSelection& s = scanned;
  if (s.finished) return std::move(*s.finished);
  RowSelection out = std::move(s.selection);
  const TieOrder ties = out.ties;
  if (s.ranked_only && s.ids_ascending) {
    const std::vector<std::uint32_t> rank_of = s.distinct.ranks();
    select_by_rank(
        s.ranked_ids.size(), s.distinct.size(), s.descending, ties,
        [&](std::size_t i) {
          const std::uint32_t slot = s.ranked_slots[i];
          return slot == kNullSlot ? std::size_t{0} : std::size_t{rank_of[slot]} + 1;
        },
        [&](std::size_t i) { return s.ranked_ids[i]; }, out);
    return out;
  }
  if (s.ranked_only) to_sort_rows(s);
  LargeVector<SortRow>& rows = s.rows;
  s.distinct.rank(rows);
  const KeyOrder order(s.bytes);
  const auto ascending = [&](const SortRow& a, const SortRow& b) {
    const int c = order.compare(a, b);
    return c != 0 ? c < 0 : a.id < b.id;
  };
  if (s.distinct.active() && s.null_or_ranked && s.ids_ascending) {
    select_by_rank(
        rows.size(), s.distinct.size(), s.descending, ties,
        [&](std::size_t i) {
          const SortRow& row = rows[i];
          return row.kind == ValueKind::null ? std::size_t{0}
                                             : static_cast<std::size_t>(row.prefix) + 1;
        },
        [&](std::size_t i) { return rows[i].id; }, out);
    return out;
  }
  if (std::is_sorted(rows.begin(), rows.end(), ascending)) {
    // A walk of the column's index hands the rows over by key, then ascending id; a
    // descending sort reverses both, and the order of equal keys is then set apart.
    const bool ties_reversed = s.descending != (ties == TieOrder::descending_id);
    if (s.descending) std::reverse(rows.begin(), rows.end());
    out.has_ties = ties_reversed ? reverse_ties(rows, order) : has_ties(rows, order);
  } else {
    out.has_ties = sort_in_page_order(rows, order, s.descending, ties);
  }
  out.ties = ties;
  out.ids.reserve(rows.size());
  for (const auto& row : rows) out.ids.push_back(row.id);
  return out;
}

Result<std::optional<RowSelection>> build_selection(const LockedConnection& locked,
                                                    const SelectArgs& args,
                                                    const std::vector<std::string>& values,
                                                    const SheetPositions& positions,
                                                    TieOrder ties) {
  auto scanned = scan_selection(locked, args, values, positions, ties);
  if (!scanned) return scanned.status();
  if (!*scanned) return std::optional<RowSelection>();
  return std::optional{order_selection(std::move(**scanned))};
}

}  // namespace gridlark
