#include "encoding/jis_tables.h"

#include <span>

#include "common/fatal.h"
#include "encoding/index_entries.h"

namespace gridlark::encoding {
namespace {

// The Shift_JIS encoder skips these pointers when it looks a code point up (the standard's
// "index Shift_JIS pointer").
constexpr std::uint32_t kShiftJisExcludedFirst = 8272;
constexpr std::uint32_t kShiftJisExcludedLast = 8835;
constexpr std::size_t kBmpSize = 0x10000;

std::vector<std::uint16_t> pointer_to_code_point(std::span<const IndexEntry> entries) {
  require(!entries.empty(), "index tables are empty");
  std::vector<std::uint16_t> table(std::size_t{entries.back().pointer} + 1, 0);
  for (const IndexEntry& e : entries) {
    require(e.code_point != 0, "index maps a pointer to U+0000");
    table[e.pointer] = e.code_point;
  }
  return table;
}

}  // namespace

const JisTables& JisTables::get() {
  static const JisTables tables;
  return tables;
}

JisTables::JisTables()
    : jis0208_(pointer_to_code_point(jis0208_index())),
      jis0212_(pointer_to_code_point(jis0212_index())),
      euc_jp_pointer_(kBmpSize, 0),
      shift_jis_pointer_(kBmpSize, 0) {
  // Entries come in ascending pointer order, so the first one seen for a code point is the
  // standard's "first pointer".
  for (const IndexEntry& e : jis0208_index()) {
    const auto stored = static_cast<std::uint16_t>(e.pointer + 1);
    if (euc_jp_pointer_[e.code_point] == 0) euc_jp_pointer_[e.code_point] = stored;
    const bool excluded = e.pointer >= kShiftJisExcludedFirst && e.pointer <= kShiftJisExcludedLast;
    if (!excluded && shift_jis_pointer_[e.code_point] == 0) {
      shift_jis_pointer_[e.code_point] = stored;
    }
  }
}

}  // namespace gridlark::encoding
