/*
 * On Linux, requests of 2 MiB or more come from aligned_alloc, rounded up to whole blocks and
 * given a huge-page hint. Smaller requests, and all requests elsewhere, use operator new. Freeing
 * needs the same size to pick the matching release.
 */
#include "common/large_block.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdlib>
#endif

namespace gridlark {

#if defined(__linux__)

namespace {

constexpr std::size_t kBlock = std::size_t{2} << 20;

}  // namespace

void* allocate_large_block(std::size_t bytes) {
  if (bytes < kBlock) return ::operator new(bytes);
  // This check keeps the rounding sum below from overflowing.
  if (bytes > static_cast<std::size_t>(-1) - kBlock) throw std::bad_alloc();
  // For example, 3 MiB rounds up to 4 MiB.
  const std::size_t rounded = (bytes + kBlock - 1) / kBlock * kBlock;
  void* p = std::aligned_alloc(kBlock, rounded);
  if (p == nullptr) throw std::bad_alloc();
  (void)madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refused, it changes nothing
  return p;
}

void free_large_block(void* p, std::size_t bytes) noexcept {
  if (bytes < kBlock) {
    ::operator delete(p);
    return;
  }
  std::free(p);
}

#else

void* allocate_large_block(std::size_t bytes) { return ::operator new(bytes); }

void free_large_block(void* p, std::size_t) noexcept { ::operator delete(p); }

#endif

}  // namespace gridlark
