/*
 * Finishes the distinct-value tables: release gives each ranked row its value's bytes back and
 * empties the tables, while rank sorts the stored kind-prefixed strings once and writes each
 * ranked row's rank into its prefix.
 */
#include "invoke/page/distinct_values.h"

#include <algorithm>

namespace gridlark {

void DistinctValues::release(LargeVector<SortRow>& rows, LargeVector<char>& bytes) {
  active_ = false;
  for (auto& row : rows) {
    if (!row.ranked) continue;
    const std::string& value = values_[static_cast<std::size_t>(row.extra)];
    row.ranked = false;
    // The +1 and size-1 skip the kind byte that leads each stored value.
    keep_bytes(row, reinterpret_cast<const unsigned char*>(value.data()) + 1, value.size() - 1,
               bytes);
  }
  table_.clear();
  hashes_.clear();
  values_.clear();
}

void DistinctValues::rank(LargeVector<SortRow>& rows) const {
  if (values_.empty()) return;
  const std::vector<std::uint32_t> rank_of = ranks();
  for (auto& row : rows) {
    if (row.ranked) row.prefix = rank_of[static_cast<std::size_t>(row.extra)];
  }
}

std::vector<std::uint32_t> DistinctValues::ranks() const {
  std::vector<std::uint32_t> by_value(values_.size());
  for (std::uint32_t i = 0; i < by_value.size(); ++i) by_value[i] = i;
  // Comparing whole strings puts kind first, then bytes, shorter first; values {"tb","ta"} give
  // by_value {1,0}, so rank_of becomes {1,0}.
  std::sort(by_value.begin(), by_value.end(),
            [&](std::uint32_t a, std::uint32_t b) { return values_[a] < values_[b]; });
  std::vector<std::uint32_t> rank_of(values_.size());
  for (std::uint32_t r = 0; r < by_value.size(); ++r) rank_of[by_value[r]] = r;
  return rank_of;
}

}  // namespace gridlark
