#include "invoke/page/sort_keys.h"

#include <array>

#include "invoke/sql/statement_rules.h"

namespace gridlark {

namespace {

std::uint64_t bytes_prefix(const unsigned char* bytes, std::size_t length) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < length ? bytes[i] : 0);
  }
  return prefix;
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

}  // namespace

Result<bool> sorts_by_bytes(const LockedConnection& locked, const std::string& table,
                            const std::string& column) {
  sqlite3* db = locked.db();
  const char* collation = nullptr;
  if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), nullptr, &collation,
                                    nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;  // not a column of the table: the page statement tells why
  }
  if (collation == nullptr || sqlite3_stricmp(collation, "BINARY") != 0) return false;
  bool utf8 = false;
  Status read = read_rows(db, "PRAGMA encoding", [&](sqlite3_stmt* stmt) {
    const auto* text = sqlite3_column_text(stmt, 0);
    utf8 = text != nullptr && std::strcmp(reinterpret_cast<const char*>(text), "UTF-8") == 0;
    return Status::ok();
  });
  if (!read) return read;
  return utf8;
}

std::uint64_t real_order(double v) {
  if (v == 0) v = 0;  // -0.0 equals 0.0
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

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

bool has_ties(const LargeVector<SortRow>& rows, const KeyOrder& order) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (order.compare(rows[i - 1], rows[i]) == 0) return true;
  }
  return false;
}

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

}  // namespace gridlark
