// Vectors of a row per sheet row (a million rows and more), placed in memory that the system
// may back with huge pages (common/large_block.h).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "common/large_block.h"

namespace gridlark {

template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() noexcept = default;
  template <typename U>
  explicit LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_large_block(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) noexcept { free_large_block(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace gridlark
