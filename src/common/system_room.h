// The one seam that asks the operating system how much memory and disk the computer has left.
// The work that could fill either (a new sheet, an import) asks here before it starts and,
// for an import, again as its rows go in, so that the program refuses or stops with a clear
// text while it still has room, instead of being ended by the system when none is left.
//
// Each platform answers in its own way below; the figures can also come from elsewhere as a
// whole (set_room_source), which the command driver uses when a test asks it to play a
// computer short of memory or disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace gridlark {

struct MemoryRoom {
  // The computer's physical memory.
  std::uint64_t total = 0;
  // What programs can still take without the system swapping or ending one of them (on Linux
  // MemAvailable: free memory and the caches it can give back).
  std::uint64_t available = 0;
};

// The memory of the computer, or nullopt when the system does not say.
std::optional<MemoryRoom> memory_room();

// The bytes this user may still write on the disk that holds `path` (a file or a folder, as
// UTF-8 text), or nullopt when the system does not say.
std::optional<std::uint64_t> disk_room(const std::string& path);

// Where memory_room and disk_room take their figures from. An empty function leaves that
// figure to the operating system.
struct RoomSource {
  std::function<std::optional<MemoryRoom>()> memory;
  std::function<std::optional<std::uint64_t>(const std::string& path)> disk;
};

// Replaces the source of the figures for the whole process; safe while workers ask.
void set_room_source(RoomSource source);

// The operating system's own answers, which the default source gives.
std::optional<MemoryRoom> system_memory_room();
std::optional<std::uint64_t> system_disk_room(const std::string& path);

}  // namespace gridlark
