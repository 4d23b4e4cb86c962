// The connection's settings while the import builds the indexes of a sheet.
//
// With temporary storage in memory SQLite sorts a whole column as one in-memory list, and a
// large page cache makes its sorted runs as large; for a million rows that is about half again
// slower than sorting page-cache-sized runs and merging them from temporary files, and for a
// file of a gigabyte the list alone outgrows the import's memory. So for the index builds alone
// the connection uses temporary files and SQLite's default cache size, and both settings
// return to what they were before the lock is released, so no other command sees them.
// Changing the temporary storage drops the connection's temporary tables, so the switch is
// made only when there are none, and never inside an open transaction (SQLite refuses it
// there).
//
// Made and destroyed while the caller holds the connection lock.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace gridlark {

class IndexBuildSettings {
 public:
  explicit IndexBuildSettings(sqlite3* db);
  ~IndexBuildSettings();
  IndexBuildSettings(const IndexBuildSettings&) = delete;
  IndexBuildSettings& operator=(const IndexBuildSettings&) = delete;

 private:
  // SQLite's own default (2 MB): sorted runs that stay within the processor's caches.
  static constexpr int kSortingCacheSize = -2000;
  sqlite3* db_;
  bool switched_ = false;
  std::int64_t temp_store_ = 0;
  std::int64_t cache_size_ = 0;
};

}  // namespace gridlark
