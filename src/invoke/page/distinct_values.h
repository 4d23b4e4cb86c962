// The distinct texts and blobs of a sort column with few of them (a category, a city), so that
// each is compared once per distinct value: each row then carries its value's rank, and the
// sort compares integers only. Past a bound of distinct values the rows keep their bytes
// instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoke/page/large_vector.h"
#include "invoke/page/sort_keys.h"

namespace gridlark {

class DistinctValues {
 public:
  static constexpr std::size_t kMaxValues = std::size_t{1} << 12;

  bool active() const { return active_; }
  std::size_t size() const { return values_.size(); }

  // The value's slot; nullopt once the column has too many distinct values. The values are
  // found through a table of open addressing (a quarter full at most), which a lookup per row
  // reads without following the nodes of a map.
  std::optional<std::uint32_t> slot(ValueKind kind, const unsigned char* data, std::size_t length) {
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
  void release(LargeVector<SortRow>& rows, LargeVector<char>& bytes);

  // Replaces each ranked row's slot by its value's rank in SQLite's order: by kind, then byte
  // by byte, a shorter value first, which is the order of the keys as byte strings.
  void rank(LargeVector<SortRow>& rows) const;

  // Each slot's rank.
  std::vector<std::uint32_t> ranks() const;

  ValueKind kind_of(std::uint32_t slot) const { return static_cast<ValueKind>(values_[slot][0]); }

 private:
  static constexpr std::size_t kTableSize = kMaxValues * 4;
  static constexpr std::size_t kKindMix = 0x9E3779B9U;
  bool active_ = true;
  std::vector<std::string> values_;  // each value's kind, then its bytes
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(kTableSize, 0);  // slot + 1
};

}  // namespace gridlark
