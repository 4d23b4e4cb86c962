// The keys by which the page strategies sort rows in memory, in SQLite's ORDER BY order
// (page/value_order.h): one `SortRow` per row, whose first bytes decide most comparisons
// alone, and the sort of a whole selection by them (a radix sort of the leading bytes, then
// the exact comparison within runs that share them).
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/result.h"
#include "db_manager/db_manager.h"
#include "invoke/page/large_vector.h"
#include "invoke/page/value_order.h"

namespace gridlark {

// Whether SQLite orders `column` of `table` by the BINARY collation over UTF-8 bytes, as the
// sorts in memory do (false for a column that the table does not have).
Result<bool> sorts_by_bytes(const LockedConnection& locked, const std::string& table,
                            const std::string& column);

// One selected row as the sort sees it. `prefix` decides most comparisons alone: for texts
// and blobs their first 8 bytes, big-endian; for numbers an encoding whose unsigned order is
// the numeric one (an integer's is that of the nearest real, so that integers and reals
// share one scale; equal encodings are then compared exactly). Rows whose kind, `prefix`
// and `prefix2` differ are ordered by them alone, which the radix sort relies on.
struct SortRow {
  std::uint64_t prefix = 0;
  std::uint64_t prefix2 = 0;  // texts and blobs: their bytes 8 to 15
  sqlite3_int64 id = 0;
  // Texts and blobs: offset of their bytes past the 16th; integers: the value; reals: its
  // bits.
  std::uint64_t extra = 0;
  std::uint32_t length = 0;
  ValueKind kind = ValueKind::null;
  bool integer = false;
  bool ranked = false;  // a text or blob whose `prefix` is its rank among the distinct values
  // Fills the last byte, so that a row is copied as whole words: the sort moves rows through
  // registers, and a copy that leaves a byte out is read back from memory at a stall.
  std::uint8_t unused = 0;
};
static_assert(sizeof(SortRow) == 40);

// The prefix of a real number: an unsigned value in the reals' order.
std::uint64_t real_order(double v);

// Sets a text's or blob's prefixes and keeps its bytes past the 16th in `bytes`, which only
// rows with equal prefixes ever compare.
void keep_bytes(SortRow& row, const unsigned char* data, std::size_t length,
                LargeVector<char>& bytes);

// The exact comparison of two rows' values, the bytes past their prefixes read from `bytes`.
class KeyOrder {
 public:
  explicit KeyOrder(const LargeVector<char>& bytes) : bytes_(bytes) {}

  int compare(const SortRow& a, const SortRow& b) const {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
      case ValueKind::null:
        return 0;
      case ValueKind::number:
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

// Reverses every run of rows with equal keys; answers whether there was one.
bool reverse_ties(LargeVector<SortRow>& rows, const KeyOrder& order);

// Whether two neighbouring rows share their key.
bool has_ties(const LargeVector<SortRow>& rows, const KeyOrder& order);

// Sorts the rows into the page order: by their digits, then each run of equal digits by the
// exact comparison and the ids; answers whether two rows share their sort key.
bool sort_in_page_order(LargeVector<SortRow>& rows, const KeyOrder& order, bool descending,
                        TieOrder ties);

}  // namespace gridlark
