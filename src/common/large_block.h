// Memory for vectors of a row per sheet row (a million rows and more), which are written once
// into fresh memory. With 4 KiB pages that first touch costs one page fault per page, which on
// a busy or virtual machine takes longer than the work that fills them; where the system can
// back memory with huge pages, requests of a block or more are therefore given 2 MiB aligned
// blocks with that hint. Elsewhere, and for smaller requests, the ordinary allocation.
#pragma once

#include <cstddef>

namespace gridlark {

// At least `bytes` of memory; throws std::bad_alloc when there is none.
void* allocate_large_block(std::size_t bytes);

// Frees memory of allocate_large_block(bytes), given the same `bytes`.
void free_large_block(void* p, std::size_t bytes) noexcept;

}  // namespace gridlark
