// SQLite's ORDER BY order of stored values under the BINARY collation, for the sorts that the
// page strategies do in memory: NULL first, then numbers (integers and reals by value,
// compared exactly), then texts byte by byte (a shorter text first when all its bytes match),
// then blobs the same way.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace gridlark {

// How rows with equal sort keys follow each other in a page order.
enum class TieOrder { ascending_id, descending_id };

// The classes of values in the order ORDER BY puts them.
enum class ValueKind : std::uint8_t { null = 0, number = 1, text = 2, blob = 3 };

template <typename T>
int three_way(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// SQLite's exact comparison of an integer with a real (a real beyond the 64-bit range lies
// past every integer; otherwise the two are compared by their integer parts, then exactly).
inline int compare_integer_real(sqlite3_int64 i, double r) {
  if (r < -9223372036854775808.0) return 1;
  if (r >= 9223372036854775808.0) return -1;
  const auto y = static_cast<sqlite3_int64>(r);
  if (i < y) return -1;
  if (i > y) return 1;
  const auto s = static_cast<double>(i);
  if (s < r) return -1;
  if (s > r) return 1;
  return 0;
}

}  // namespace gridlark
