// Storage for vectors of a row per sheet row (a million rows and more), which are written once
// into fresh memory. With 4 KiB pages that first touch costs one page fault per page, which on
// a busy or virtual machine takes longer than the work that fills them; such vectors are
// therefore placed in 2 MiB aligned blocks that the system may back with huge pages. Small
// vectors take the ordinary allocation.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace gridlark {

template <typename T>
struct LargeAllocator {
  using value_type = T;
  static constexpr std::size_t kBlock = std::size_t{2} << 20;

  LargeAllocator() noexcept = default;
  template <typename U>
  explicit LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T) - kBlock) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
#if defined(__linux__)
    if (bytes >= kBlock) {
      const std::size_t rounded = (bytes + kBlock - 1) / kBlock * kBlock;
      void* p = std::aligned_alloc(kBlock, rounded);
      if (p == nullptr) throw std::bad_alloc();
      (void)madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refused, it changes nothing
      return static_cast<T*>(p);
    }
#endif
    return static_cast<T*>(::operator new(bytes));
  }

  void deallocate(T* p, std::size_t n) noexcept {
#if defined(__linux__)
    if (n * sizeof(T) >= kBlock) {
      std::free(p);
      return;
    }
#endif
    ::operator delete(p);
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace gridlark
