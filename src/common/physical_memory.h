// The machine's physical memory: the room of a database kept in memory.
#pragma once

#include <cstdint>
#include <optional>

namespace gridlark {

// The bytes of physical memory, or nullopt when the system does not say.
std::optional<std::uint64_t> physical_memory_bytes();

}  // namespace gridlark
