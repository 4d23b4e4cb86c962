// The jis0208 and jis0212 indexes of the encoding standard as (pointer, code point) pairs in
// index order, generated at build time from data/index-jis0208.txt and data/index-jis0212.txt.
#pragma once

#include <cstdint>
#include <span>

namespace gridlark::encoding {

struct IndexEntry {
  std::uint16_t pointer;
  std::uint16_t code_point;  // every code point of both indexes lies in the BMP
};

// Entries in ascending pointer order; pointers are unique, code points may repeat.
std::span<const IndexEntry> jis0208_index();
std::span<const IndexEntry> jis0212_index();

}  // namespace gridlark::encoding
