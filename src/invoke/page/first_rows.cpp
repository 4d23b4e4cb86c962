#include "invoke/page/first_rows.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "invoke/page/page_statement.h"
#include "invoke/sql/step_each.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// One value of the sort column; the bytes of a text or blob belong to the statement's current
// row or to a kept row.
struct Value {
  ValueKind kind = ValueKind::null;
  bool integer = false;
  sqlite3_int64 i = 0;
  double r = 0;
  std::string_view bytes;
};

Value value_of(sqlite3_stmt* stmt, int column) {
  Value v;
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
      break;
    case SQLITE_INTEGER:
      v.kind = ValueKind::number;
      v.integer = true;
      v.i = sqlite3_column_int64(stmt, column);
      break;
    case SQLITE_FLOAT:
      v.kind = ValueKind::number;
      v.r = sqlite3_column_double(stmt, column);
      break;
    case SQLITE_TEXT: {
      v.kind = ValueKind::text;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
      if (text != nullptr) v.bytes = std::string_view(text, length);
      break;
    }
    default: {
      v.kind = ValueKind::blob;
      const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
      if (blob != nullptr) v.bytes = std::string_view(blob, length);
      break;
    }
  }
  return v;
}

int compare(const Value& a, const Value& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  switch (a.kind) {
    case ValueKind::null:
      return 0;
    case ValueKind::number:
      if (a.integer && b.integer) return three_way(a.i, b.i);
      if (!a.integer && !b.integer) return three_way(a.r, b.r);
      if (a.integer) return compare_integer_real(a.i, b.r);
      return -compare_integer_real(b.i, a.r);
    default: {
      const std::size_t common = std::min(a.bytes.size(), b.bytes.size());
      if (common > 0) {
        const int c = std::memcmp(a.bytes.data(), b.bytes.data(), common);
        if (c != 0) return c < 0 ? -1 : 1;
      }
      return three_way(a.bytes.size(), b.bytes.size());
    }
  }
}

// A row among the best so far, with its own copy of a text's or blob's bytes.
struct BestRow {
  Value value;  // its bytes are those of `bytes`, see view()
  std::string bytes;
  sqlite3_int64 id = 0;

  Value view() const {
    Value v = value;
    v.bytes = bytes;
    return v;
  }
  // Takes the row's value, reusing the room of the bytes held before.
  void assign(const Value& v, sqlite3_int64 row_id) {
    value = v;
    value.bytes = {};
    bytes.assign(v.bytes.data(), v.bytes.size());
    id = row_id;
  }
};

// Whether one row comes before another in the page order.
class PageOrder {
 public:
  PageOrder(bool descending, TieOrder ties)
      : descending_(descending), ascending_ids_(ties == TieOrder::ascending_id) {}

  bool operator()(const Value& a, sqlite3_int64 a_id, const Value& b, sqlite3_int64 b_id) const {
    int c = compare(a, b);
    if (descending_) c = -c;
    if (c != 0) return c < 0;
    return ascending_ids_ ? a_id < b_id : a_id > b_id;
  }
  bool operator()(const BestRow& a, const BestRow& b) const {
    return (*this)(a.view(), a.id, b.view(), b.id);
  }

 private:
  bool descending_;
  bool ascending_ids_;
};

// The rows that a walk may pass for one page before it is left to a pass over the column.
constexpr std::size_t kMostWalked = 200000;

}  // namespace

Result<std::optional<std::vector<sqlite3_int64>>> first_ids_by_walk(const LockedConnection& locked,
                                                                    const std::string& walk_sql,
                                                                    bool descending, TieOrder ties,
                                                                    const SheetPositions& positions,
                                                                    std::size_t count) {
  auto stmt = compile_page_statement(locked, walk_sql);
  if (!stmt) return stmt.status();
  // An index holds rows of equal values by ascending id; walked backwards, by descending id.
  const bool runs_reversed = (ties == TieOrder::ascending_id) == descending;
  std::vector<sqlite3_int64> out;
  // The value of the run of equal values under way, and where it began in `out`.
  BestRow run;
  std::size_t run_start = 0;
  std::size_t passed = 0;
  const auto close_run = [&](std::size_t end) {
    if (runs_reversed) {
      std::reverse(out.begin() + static_cast<std::ptrdiff_t>(run_start),
                   out.begin() + static_cast<std::ptrdiff_t>(end));
    }
  };
  bool done = false;
  bool too_far = false;
  Status walked = step_each(locked.db(), stmt->get(), [&](sqlite3_stmt* row) {
    if (++passed > kMostWalked) {
      too_far = true;
      return false;
    }
    const sqlite3_int64 id = sqlite3_column_int64(row, 0);
    if (!positions.is_live_row(id)) return true;
    const Value value = value_of(row, 1);
    if (out.empty() || compare(value, run.view()) != 0) {
      // A new run: the rows so far are the page's rows in their final order.
      if (!out.empty()) close_run(out.size());
      if (out.size() >= count) {
        done = true;
        return false;
      }
      run.assign(value, id);
      run_start = out.size();
    }
    out.push_back(id);
    // A run in the walk's own order needs no more rows than the page.
    if (!runs_reversed && out.size() >= count) done = true;
    return !done;
  });
  if (!walked) return walked;
  if (too_far) return std::optional<std::vector<sqlite3_int64>>();
  if (!done && !out.empty()) close_run(out.size());
  if (out.size() > count) out.resize(count);
  return std::optional{std::move(out)};
}

Result<std::vector<sqlite3_int64>> first_sorted_ids(const LockedConnection& locked,
                                                    const std::string& table,
                                                    const std::string& column, bool descending,
                                                    TieOrder ties, const SheetPositions& positions,
                                                    std::size_t count) {
  std::vector<sqlite3_int64> out;
  if (count == 0) return out;
  // Every row of the table in its own order, without a condition: the live ones are told
  // apart by the kept positions instead of by a lookup of deleted_at per row.
  auto stmt = compile_page_statement(
      locked, "SELECT id, " + quote_identifier(column) + " FROM " + quote_identifier(table));
  if (!stmt) return stmt.status();
  const PageOrder before(descending, ties);
  // A heap whose first row is the last of the best rows: a row that does not come before it
  // is passed over after one comparison, which is what nearly every row of a long sheet gets.
  std::vector<BestRow> heap;
  heap.reserve(std::min(count, static_cast<std::size_t>(positions.live_count())));
  Status read = step_each(locked.db(), stmt->get(), [&](sqlite3_stmt* row) {
    const sqlite3_int64 id = sqlite3_column_int64(row, 0);
    if (!positions.is_live_row(id)) return true;
    const Value value = value_of(row, 1);
    if (heap.size() < count) {
      heap.emplace_back().assign(value, id);
      std::push_heap(heap.begin(), heap.end(), before);
      return true;
    }
    const BestRow& last = heap.front();
    if (!before(value, id, last.view(), last.id)) return true;
    std::pop_heap(heap.begin(), heap.end(), before);
    heap.back().assign(value, id);
    std::push_heap(heap.begin(), heap.end(), before);
    return true;
  });
  if (!read) return read;
  std::sort_heap(heap.begin(), heap.end(), before);
  out.reserve(heap.size());
  for (const BestRow& row : heap) out.push_back(row.id);
  return out;
}

}  // namespace gridlark
