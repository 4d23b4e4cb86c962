#include "invoke/page/selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "invoke/page/value_order.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

using Kind = ValueKind;

// One selected row as the sort sees it. `prefix` decides most comparisons alone: for texts
// and blobs their first 8 bytes, big-endian; for numbers an encoding whose unsigned order is
// the numeric one (an integer's is that of the nearest real, so that integers and reals
// share one scale; equal encodings are then compared exactly). Rows whose kind, `prefix`
// and `prefix2` differ are ordered by them alone, which the radix sort below relies on.
struct SortRow {
  std::uint64_t prefix = 0;
  std::uint64_t prefix2 = 0;  // texts and blobs: their bytes 8 to 15
  sqlite3_int64 id = 0;
  // Texts and blobs: offset of their bytes past the 16th; integers: the value; reals: its
  // bits.
  std::uint64_t extra = 0;
  std::uint32_t length = 0;
  Kind kind = Kind::null;
  bool integer = false;
  bool ranked = false;  // a text or blob whose `prefix` is its rank among the distinct values
  // Fills the last byte, so that a row is copied as whole words: the sort moves rows through
  // registers, and a copy that leaves a byte out is read back from memory at a stall.
  std::uint8_t unused = 0;
};
static_assert(sizeof(SortRow) == 40);

std::uint64_t real_order(double v) {
  if (v == 0) v = 0;  // -0.0 equals 0.0
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint64_t bytes_prefix(const unsigned char* bytes, std::size_t length) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < length ? bytes[i] : 0);
  }
  return prefix;
}

class KeyOrder {
 public:
  explicit KeyOrder(const LargeVector<char>& bytes) : bytes_(bytes) {}

  int compare(const SortRow& a, const SortRow& b) const {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
      case Kind::null:
        return 0;
      case Kind::number:
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        if (a.integer && b.integer) {
          return three_way(static_cast<sqlite3_int64>(a.extra),
                           static_cast<sqlite3_int64>(b.extra));
        }
        if (a.integer == b.integer) return 0;  // two reals of the same encoding
        if (a.integer) {
          return compare_integer_real(static_cast<sqlite3_int64>(a.extra),
                                      std::bit_cast<double>(b.extra));
        }
        return -compare_integer_real(static_cast<sqlite3_int64>(b.extra),
                                     std::bit_cast<double>(a.extra));
      default: {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        if (a.ranked) return 0;
        if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2 ? -1 : 1;
        const std::uint32_t common = std::min(a.length, b.length);
        if (common > 16) {
          const int c = std::memcmp(bytes_.data() + a.extra, bytes_.data() + b.extra, common - 16);
          if (c != 0) return c < 0 ? -1 : 1;
        }
        // Equal prefixes hold the first min(16, common) bytes of both alike; a shorter value
        // whose bytes all match comes first.
        return three_way(a.length, b.length);
      }
    }
  }

 private:
  const LargeVector<char>& bytes_;
};

// The one sort column and its direction, or the sheet order.
struct SortColumn {
  bool sheet_order = true;
  std::string column;
  bool descending = false;
};

SortColumn sort_column_of(const SelectArgs& args) {
  SortColumn sort;
  if (args.order.empty()) return sort;
  const auto& [column, direction] = *args.order.begin();
  sort.sheet_order = false;
  sort.column = column;
  sort.descending = direction == "desc";
  return sort;
}

std::string scan_sql(const SelectArgs& args, const SortColumn& sort) {
  std::string sql = "SELECT id";
  if (!sort.sheet_order) sql += ", " + quote_identifier(sort.column);
  sql += " FROM " + quote_identifier(args.table);
  if (!args.filters.empty()) sql += " WHERE " + filter_conditions(args);
  return sql;
}

// Runs the scan and calls `on_row` with each row's statement and id, live or not.
template <typename OnRow>
Status scan_rows(sqlite3* db, const std::string& sql, const std::vector<std::string>& values,
                 OnRow on_row) {
  StatementHandle stmt;
  if (Status compiled = compile_page_statement(db, sql, stmt); !compiled) return compiled;
  if (Status bound = bind_filter_values(db, stmt.get(), values); !bound) return bound;
  for (;;) {
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      std::string text = error_text(db, rc);
      sqlite3_reset(stmt.get());
      return Status::error(std::move(text));
    }
    on_row(stmt.get(), sqlite3_column_int64(stmt.get(), 0));
  }
  sqlite3_reset(stmt.get());
  return Status::ok();
}

// Runs the scan and calls `on_row` with each live row's statement and id.
template <typename OnRow>
Status scan_live(sqlite3* db, const std::string& sql, const std::vector<std::string>& values,
                 const SheetPositions& positions, OnRow on_row) {
  return scan_rows(db, sql, values, [&](sqlite3_stmt* stmt, sqlite3_int64 id) {
    if (positions.is_live_row(id)) on_row(stmt, id);
  });
}

// The sheet order of the rows that the filters let through, as marks of their positions.
// With dense ids the scan marks each id in a bitmap (small enough to stay in the processor's
// cache, where the positions read in the scan's order would be a cache miss a row), and one
// walk of the positions by id turns the marked ids into marked positions; a row that is not
// live has no position, so it needs no test of its own. Sparse ids are marked by their
// positions directly.
Status build_in_sheet_order(sqlite3* db, const SelectArgs& args,
                            const std::vector<std::string>& values, const SheetPositions& positions,
                            KeptSelection& out) {
  const std::string sql = scan_sql(args, SortColumn{});
  out.has_ties = positions.ordinal_ties;
  out.ties = TieOrder::ascending_id;
  out.marked = true;
  PositionMarks& marks = out.marks;
  marks.words.assign((positions.ordered_ids.size() + 63) / 64, 0);
  if (!positions.dense.empty()) {
    const std::size_t slots = positions.dense.size();
    const auto base = static_cast<std::uint64_t>(positions.dense_base);
    std::vector<std::uint64_t> ids((slots + 63) / 64, 0);
    const Status scanned = scan_rows(db, sql, values, [&](sqlite3_stmt*, sqlite3_int64 id) {
      // Unsigned, so that an id below the base wraps past the end and is skipped.
      const std::uint64_t slot = static_cast<std::uint64_t>(id) - base;
      if (slot < slots) ids[slot / 64] |= std::uint64_t{1} << (slot % 64);
    });
    if (!scanned) return scanned;
    for (std::size_t w = 0; w < ids.size(); ++w) {
      for (std::uint64_t bits = ids[w]; bits != 0; bits &= bits - 1) {
        const auto slot = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        if (const std::uint32_t position = positions.dense[slot]; position != 0) {
          marks.mark(position);
        }
      }
    }
  } else {
    const Status scanned = scan_rows(db, sql, values, [&](sqlite3_stmt*, sqlite3_int64 id) {
      // Position 0 stands for a row that is not live.
      const auto position = static_cast<std::size_t>(positions.position_of(id));
      if (position != 0) marks.mark(position);
    });
    if (!scanned) return scanned;
  }
  marks.count_marks();
  return Status::ok();
}

// Sets a text's or blob's prefixes and keeps its bytes past the 16th, which only rows with
// equal prefixes ever compare.
void keep_bytes(SortRow& row, const unsigned char* data, std::size_t length,
                LargeVector<char>& bytes) {
  row.prefix = bytes_prefix(data, length);
  row.prefix2 = length > 8 ? bytes_prefix(data + 8, length - 8) : 0;
  row.extra = bytes.size();
  row.length = static_cast<std::uint32_t>(length);
  if (length > 16) {
    const auto* tail = reinterpret_cast<const char*>(data) + 16;
    bytes.insert(bytes.end(), tail, tail + (length - 16));
  }
}

// Texts and blobs of a column with few distinct values (a category, a city) are compared once
// per distinct value: each row then carries its value's rank, and the sort compares integers
// only. Past a bound of distinct values the rows keep their bytes instead.
class DistinctValues {
 public:
  static constexpr std::size_t kMaxValues = std::size_t{1} << 12;

  bool active() const { return active_; }
  std::size_t size() const { return values_.size(); }

  // The value's slot; nullopt once the column has too many distinct values. The values are
  // found through a table of open addressing (a quarter full at most), which a lookup per row
  // reads without following the nodes of a map.
  std::optional<std::uint32_t> slot(Kind kind, const unsigned char* data, std::size_t length) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), length);
    const std::size_t hash =
        std::hash<std::string_view>{}(bytes) ^ (static_cast<std::size_t>(kind) * kKindMix);
    std::size_t at = hash & (kTableSize - 1);
    for (; table_[at] != 0; at = (at + 1) & (kTableSize - 1)) {
      const std::uint32_t found = table_[at] - 1;
      const std::string& value = values_[found];
      if (hashes_[found] == hash && value.size() == length + 1 &&
          value[0] == static_cast<char>(kind) && bytes == std::string_view(value).substr(1)) {
        return found;
      }
    }
    if (values_.size() >= kMaxValues) return std::nullopt;
    const auto next = static_cast<std::uint32_t>(values_.size());
    values_.emplace_back(1, static_cast<char>(kind));
    values_.back().append(bytes);
    hashes_.push_back(hash);
    table_[at] = next + 1;
    return next;
  }

  // Gives every ranked row its bytes back, for a column that turned out to have many values.
  void release(LargeVector<SortRow>& rows, LargeVector<char>& bytes) {
    active_ = false;
    for (auto& row : rows) {
      if (!row.ranked) continue;
      const std::string& value = values_[static_cast<std::size_t>(row.extra)];
      row.ranked = false;
      keep_bytes(row, reinterpret_cast<const unsigned char*>(value.data()) + 1, value.size() - 1,
                 bytes);
    }
    table_.clear();
    hashes_.clear();
    values_.clear();
  }

  // Replaces each ranked row's slot by its value's rank in SQLite's order: by kind, then byte
  // by byte, a shorter value first, which is the order of the keys as byte strings.
  void rank(LargeVector<SortRow>& rows) const {
    if (values_.empty()) return;
    const std::vector<std::uint32_t> rank_of = ranks();
    for (auto& row : rows) {
      if (row.ranked) row.prefix = rank_of[static_cast<std::size_t>(row.extra)];
    }
  }

  // Each slot's rank.
  std::vector<std::uint32_t> ranks() const {
    std::vector<std::uint32_t> by_value(values_.size());
    for (std::uint32_t i = 0; i < by_value.size(); ++i) by_value[i] = i;
    std::sort(by_value.begin(), by_value.end(),
              [&](std::uint32_t a, std::uint32_t b) { return values_[a] < values_[b]; });
    std::vector<std::uint32_t> rank_of(values_.size());
    for (std::uint32_t r = 0; r < by_value.size(); ++r) rank_of[by_value[r]] = r;
    return rank_of;
  }

  Kind kind_of(std::uint32_t slot) const { return static_cast<Kind>(values_[slot][0]); }

 private:
  static constexpr std::size_t kTableSize = kMaxValues * 4;
  static constexpr std::size_t kKindMix = 0x9E3779B9U;
  bool active_ = true;
  std::vector<std::string> values_;  // each value's kind, then its bytes
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(kTableSize, 0);  // slot + 1
};

SortRow sort_row(sqlite3_stmt* stmt, sqlite3_int64 id, LargeVector<char>& bytes,
                 LargeVector<SortRow>& rows, DistinctValues& distinct) {
  SortRow row;
  row.id = id;
  switch (sqlite3_column_type(stmt, 1)) {
    case SQLITE_NULL:
      break;
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
      row.kind = Kind::number;
      row.integer = true;
      row.prefix = real_order(static_cast<double>(v));
      row.extra = static_cast<std::uint64_t>(v);
      break;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(stmt, 1);
      row.kind = Kind::number;
      row.prefix = real_order(v);
      row.extra = std::bit_cast<std::uint64_t>(v);
      break;
    }
    default: {
      const bool text = sqlite3_column_type(stmt, 1) == SQLITE_TEXT;
      const auto* data = text ? sqlite3_column_text(stmt, 1)
                              : static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1));
      row.kind = text ? Kind::text : Kind::blob;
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

// Reverses every run of rows with equal keys; answers whether there was one.
bool reverse_ties(LargeVector<SortRow>& rows, const KeyOrder& order) {
  bool any = false;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= rows.size(); ++i) {
    if (i < rows.size() && order.compare(rows[i - 1], rows[i]) == 0) continue;
    if (i - start > 1) {
      any = true;
      std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(start),
                   rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
    start = i;
  }
  return any;
}

// The selection of `count` rows that are all NULL or ranked, given in ascending id order, row
// i of rank rank_of(i) (0 for NULL, then the values' ranks from 1): their ids placed by rank
// in one counting pass and one placing pass instead of a sort, each rank's rows then in the
// order of `ties`.
template <typename RankOf, typename IdOf>
void select_by_rank(std::size_t count, std::size_t ranks, bool descending, TieOrder ties,
                    RankOf rank_of, IdOf id_of, KeptSelection& out) {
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

bool has_ties(const LargeVector<SortRow>& rows, const KeyOrder& order) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (order.compare(rows[i - 1], rows[i]) == 0) return true;
  }
  return false;
}

// The radix sort's digits of a row: its kind, then the bytes of `prefix` and of `prefix2`,
// the most significant first.
constexpr int kDigits = 17;

unsigned digit(const SortRow& row, int d) {
  if (d == 0) return static_cast<unsigned>(row.kind);
  const std::uint64_t word = d <= 8 ? row.prefix : row.prefix2;
  return static_cast<unsigned>((word >> (8 * (7 - (d - 1) % 8))) & 0xFFU);
}

bool same_digits(const SortRow& a, const SortRow& b) {
  return a.kind == b.kind && a.prefix == b.prefix && a.prefix2 == b.prefix2;
}

bool fewer_digits(const SortRow& a, const SortRow& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return a.prefix2 < b.prefix2;
}

// The first digit in which two rows differ (kDigits when none does), found in one pass: the
// leading bytes that all texts of a column share (a code's letters, a unit) are then not
// counted one pass each.
int first_differing_digit(const LargeVector<SortRow>& rows) {
  const SortRow& head = rows.front();
  bool kinds = false;
  std::uint64_t prefixes = 0;
  std::uint64_t prefixes2 = 0;
  for (const SortRow& row : rows) {
    kinds |= row.kind != head.kind;
    prefixes |= row.prefix ^ head.prefix;
    prefixes2 |= row.prefix2 ^ head.prefix2;
  }
  if (kinds) return 0;
  if (prefixes != 0) return 1 + std::countl_zero(prefixes) / 8;
  if (prefixes2 != 0) return 9 + std::countl_zero(prefixes2) / 8;
  return kDigits;
}

// Orders [first, last) by their digits from `d` on, in place (one counting pass and one
// pass of swaps per digit, bucket after bucket), leaving rows of equal digits side by side
// in no particular order. A digit that all the rows share costs the counting pass only,
// such as the leading bytes of texts that all begin alike.
void radix_sort(SortRow* first, SortRow* last, int d) {
  constexpr std::size_t kSmall = 32;
  for (; d < kDigits; ++d) {
    const auto n = static_cast<std::size_t>(last - first);
    if (n <= kSmall) {
      std::sort(first, last, fewer_digits);
      return;
    }
    std::array<std::size_t, 256> count{};
    for (const SortRow* row = first; row < last; ++row) ++count[digit(*row, d)];
    if (count[digit(*first, d)] == n) continue;
    std::array<std::size_t, 256> next{};
    std::array<std::size_t, 256> end{};
    std::size_t sum = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      next[b] = sum;
      sum += count[b];
      end[b] = sum;
    }
    for (unsigned b = 0; b < 256; ++b) {
      while (next[b] < end[b]) {
        // Each swap puts the held row in the next free place of its bucket and holds the row
        // that was there, until one belongs where the first was taken from.
        SortRow held = first[next[b]];
        for (unsigned to = digit(held, d); to != b; to = digit(held, d)) {
          std::swap(held, first[next[to]++]);
        }
        first[next[b]++] = held;
      }
    }
    for (std::size_t b = 0; b < 256; ++b) {
      if (count[b] > 1) radix_sort(first + (end[b] - count[b]), first + end[b], d + 1);
    }
    return;
  }
}

// Sorts the rows into the page order: by their digits, then each run of equal digits by the
// exact comparison and the ids; answers whether two rows share their sort key.
bool sort_in_page_order(LargeVector<SortRow>& rows, const KeyOrder& order, bool descending,
                        TieOrder ties) {
  if (rows.empty()) return false;
  radix_sort(rows.data(), rows.data() + rows.size(), first_differing_digit(rows));
  // A descending order is the ascending one reversed, equal keys' ids with it.
  const bool ids_up = (ties == TieOrder::ascending_id) != descending;
  const auto exact = [&](const SortRow& a, const SortRow& b) {
    const int c = order.compare(a, b);
    if (c != 0) return c < 0;
    return ids_up ? a.id < b.id : a.id > b.id;
  };
  bool any = false;
  for (std::size_t start = 0; start < rows.size();) {
    std::size_t end = start + 1;
    while (end < rows.size() && same_digits(rows[start], rows[end])) ++end;
    if (end - start > 1) {
      const auto run = rows.begin() + static_cast<std::ptrdiff_t>(start);
      std::sort(run, run + static_cast<std::ptrdiff_t>(end - start), exact);
      for (std::size_t i = start + 1; i < end && !any; ++i) {
        any = order.compare(rows[i - 1], rows[i]) == 0;
      }
    }
    start = end;
  }
  if (descending) std::reverse(rows.begin(), rows.end());
  return any;
}

Status build_sorted(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                    const SheetPositions& positions, const SortColumn& sort, TieOrder ties,
                    KeptSelection& out) {
  LargeVector<char> bytes;
  LargeVector<SortRow> rows;
  DistinctValues distinct;
  // While every row is NULL or one of a few distinct texts or blobs, a row is kept as its id
  // and its value's slot, 12 bytes where a sort row takes 40: a column of categories is then
  // placed by rank without its rows ever being held for a sort. Sized for every live row at
  // once: growing a vector of a million rows step by step copies it and touches fresh memory
  // several times over.
  constexpr std::uint32_t kNullSlot = UINT32_MAX;
  LargeVector<sqlite3_int64> ranked_ids;
  LargeVector<std::uint32_t> ranked_slots;
  ranked_ids.reserve(positions.ordered_ids.size());
  ranked_slots.reserve(positions.ordered_ids.size());
  bool ranked_only = true;
  const auto to_rows = [&] {
    ranked_only = false;
    rows.reserve(positions.ordered_ids.size());
    for (std::size_t i = 0; i < ranked_ids.size(); ++i) {
      SortRow row;
      row.id = ranked_ids[i];
      if (const std::uint32_t slot = ranked_slots[i]; slot != kNullSlot) {
        row.kind = distinct.kind_of(slot);
        row.ranked = true;
        row.extra = slot;
      }
      rows.push_back(row);
    }
    LargeVector<sqlite3_int64>().swap(ranked_ids);
    LargeVector<std::uint32_t>().swap(ranked_slots);
  };
  bool ids_ascending = true;
  bool null_or_ranked = true;
  bool any = false;
  sqlite3_int64 last_id = 0;
  const Status scanned = scan_live(
      db, scan_sql(args, sort), values, positions, [&](sqlite3_stmt* stmt, sqlite3_int64 id) {
        if (any && id < last_id) ids_ascending = false;
        any = true;
        last_id = id;
        if (ranked_only) {
          const int type = sqlite3_column_type(stmt, 1);
          if (type == SQLITE_NULL) {
            ranked_ids.push_back(id);
            ranked_slots.push_back(kNullSlot);
            return;
          }
          if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const bool text = type == SQLITE_TEXT;
            const auto* data =
                text ? sqlite3_column_text(stmt, 1)
                     : static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
            const auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1));
            if (const auto slot = distinct.slot(text ? Kind::text : Kind::blob, data, length)) {
              ranked_ids.push_back(id);
              ranked_slots.push_back(*slot);
              return;
            }
          }
          to_rows();
        }
        rows.push_back(sort_row(stmt, id, bytes, rows, distinct));
        const SortRow& row = rows.back();
        null_or_ranked &= row.kind == Kind::null || row.ranked;
      });
  if (!scanned) return scanned;
  if (ranked_only && ids_ascending) {
    const std::vector<std::uint32_t> rank_of = distinct.ranks();
    select_by_rank(
        ranked_ids.size(), distinct.size(), sort.descending, ties,
        [&](std::size_t i) {
          const std::uint32_t slot = ranked_slots[i];
          return slot == kNullSlot ? std::size_t{0} : std::size_t{rank_of[slot]} + 1;
        },
        [&](std::size_t i) { return ranked_ids[i]; }, out);
    return Status::ok();
  }
  if (ranked_only) to_rows();
  distinct.rank(rows);
  const KeyOrder order(bytes);
  const auto ascending = [&](const SortRow& a, const SortRow& b) {
    const int c = order.compare(a, b);
    return c != 0 ? c < 0 : a.id < b.id;
  };
  if (distinct.active() && null_or_ranked && ids_ascending) {
    select_by_rank(
        rows.size(), distinct.size(), sort.descending, ties,
        [&](std::size_t i) {
          const SortRow& row = rows[i];
          return row.kind == Kind::null ? std::size_t{0} : static_cast<std::size_t>(row.prefix) + 1;
        },
        [&](std::size_t i) { return rows[i].id; }, out);
    return Status::ok();
  }
  if (std::is_sorted(rows.begin(), rows.end(), ascending)) {
    // A walk of the column's index hands the rows over by key, then ascending id; a
    // descending sort reverses both, and the order of equal keys is then set apart.
    const bool ties_reversed = sort.descending != (ties == TieOrder::descending_id);
    if (sort.descending) std::reverse(rows.begin(), rows.end());
    out.has_ties = ties_reversed ? reverse_ties(rows, order) : has_ties(rows, order);
  } else {
    out.has_ties = sort_in_page_order(rows, order, sort.descending, ties);
  }
  out.ties = ties;
  out.ids.reserve(rows.size());
  for (const auto& row : rows) out.ids.push_back(row.id);
  return Status::ok();
}

void append_part(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

}  // namespace

std::string filter_conditions(const SelectArgs& args) {
  std::string sql;
  for (std::size_t i = 0; i < args.filters.size(); ++i) {
    if (i > 0) sql += " AND ";
    sql += quote_identifier(args.filters[i].column) + " " + args.filters[i].op + " ?" +
           std::to_string(i + 1);
  }
  return sql;
}

Status sorts_by_bytes(sqlite3* db, const std::string& table, const std::string& column,
                      bool& answer) {
  answer = false;
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), nullptr, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Status::ok();  // not a column of the table: the page statement tells why
  }
  if (collation == nullptr || sqlite3_stricmp(collation, "BINARY") != 0) return Status::ok();
  return read_rows(db, "PRAGMA encoding", [&](sqlite3_stmt* stmt) {
    const auto* text = sqlite3_column_text(stmt, 0);
    answer = text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "UTF-8") == 0;
    return Status::ok();
  });
}

Status compile_page_statement(sqlite3* db, const std::string& sql, StatementHandle& stmt) {
  int was = 0;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, -1, &was);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  Status compiled = compile_one(db, sql, stmt, Parameters::allowed);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, was, nullptr);
  return compiled;
}

Status bind_filter_values(sqlite3* db, sqlite3_stmt* stmt, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int rc = sqlite3_bind_text64(stmt, static_cast<int>(i + 1), values[i].data(),
                                       values[i].size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) return Status::error(error_text(db, rc));
  }
  return Status::ok();
}

std::string selection_key(const SelectArgs& args, const std::vector<std::string>& values) {
  std::string key;
  const SortColumn sort = sort_column_of(args);
  append_part(key, sort.sheet_order ? "" : sort.column);
  append_part(key, sort.descending ? "desc" : "asc");
  for (std::size_t i = 0; i < args.filters.size(); ++i) {
    append_part(key, args.filters[i].column);
    append_part(key, args.filters[i].op);
    append_part(key, i < values.size() ? values[i] : "");
  }
  return key;
}

Status build_selection(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                       const SheetPositions& positions, TieOrder ties, KeptSelection& out,
                       bool& done) {
  done = false;
  out = KeptSelection{};
  out.key = selection_key(args, values);
  const SortColumn sort = sort_column_of(args);
  if (sort.sheet_order) {
    if (Status built = build_in_sheet_order(db, args, values, positions, out); !built) {
      return built;
    }
    done = true;
    return Status::ok();
  }
  bool by_bytes = false;
  if (Status checked = sorts_by_bytes(db, args.table, sort.column, by_bytes); !checked) {
    return checked;
  }
  if (!by_bytes) return Status::ok();
  if (Status built = build_sorted(db, args, values, positions, sort, ties, out); !built) {
    return built;
  }
  done = true;
  return Status::ok();
}

}  // namespace gridlark
