// Lookup tables over the jis0208 and jis0212 indexes, built once per process from the
// generated index entries: pointer → code point for the decoders, code point → pointer for
// the encoders (flat over the BMP, so encoding a character is one array read).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gridlark::encoding {

// 94 × 94: the pointer space of one EUC-JP plane.
inline constexpr std::uint32_t kJisPlanePointers = 8836;

class JisTables {
 public:
  // The process-wide tables; built on first use (thread-safe), never changed afterwards.
  static const JisTables& get();

  // The index code point for `pointer`, or 0 when the index has no such pointer (no entry of
  // either index maps to U+0000, so 0 is free to mean "none").
  std::uint16_t jis0208_code_point(std::uint32_t pointer) const {
    return pointer < jis0208_.size() ? jis0208_[pointer] : 0;
  }
  std::uint16_t jis0212_code_point(std::uint32_t pointer) const {
    return pointer < jis0212_.size() ? jis0212_[pointer] : 0;
  }

  // The index pointer (the first pointer in index order) for `code_point` in jis0208, the one
  // the EUC-JP encoder uses.
  std::optional<std::uint16_t> jis0208_pointer(char32_t code_point) const {
    return lookup(euc_jp_pointer_, code_point);
  }
  // The index Shift_JIS pointer: as jis0208_pointer, but with the pointers 8272 to 8835
  // left out, so that the NEC selections there give way to the IBM extensions later on.
  std::optional<std::uint16_t> shift_jis_pointer(char32_t code_point) const {
    return lookup(shift_jis_pointer_, code_point);
  }

 private:
  JisTables();
  static std::optional<std::uint16_t> lookup(const std::vector<std::uint16_t>& table,
                                             char32_t code_point) {
    if (code_point >= table.size() || table[code_point] == 0) return std::nullopt;
    return static_cast<std::uint16_t>(table[code_point] - 1);
  }

  std::vector<std::uint16_t> jis0208_;
  std::vector<std::uint16_t> jis0212_;
  // Per BMP code point: pointer + 1, or 0 for none.
  std::vector<std::uint16_t> euc_jp_pointer_;
  std::vector<std::uint16_t> shift_jis_pointer_;
};

}  // namespace gridlark::encoding
