/*
 * Answers memory and disk room from a process-wide RoomSource, falling back to the operating
 * system when a function is empty. Memory comes from the Windows memory status, or else from
 * /proc/meminfo with sysconf page counts behind it; disk room comes from std::filesystem::space.
 * The source is swapped under a mutex and copied out before it is called.
 */
#include "common/system_room.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/native_path.h"

namespace gridlark {

namespace {

std::mutex source_mutex;
RoomSource& current_source() {
  static RoomSource source;
  return source;
}

// A "Name:   1234 kB" line of /proc/meminfo, in bytes.
std::optional<std::uint64_t> meminfo_field(std::string_view line, std::string_view name) {
  // The colon must follow the name directly, so a longer field name that starts with the same
  // letters does not match.
  if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  bool digits = false;
  for (const char c : line.substr(name.size() + 1)) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      digits = true;
    } else if (digits) {
      // Blanks before the number are skipped, and reading stops at the first non-digit after it.
      break;
    }
  }
  if (!digits) return std::nullopt;
  // Example: "MemTotal:  16384 kB" gives 16384 * 1024 = 16,777,216 bytes.
  return line.ends_with("kB") ? value * 1024 : value;
}

// The pages figure of sysconf, in bytes.
[[maybe_unused]] std::optional<std::uint64_t> pages_in_bytes(long pages) {
#ifdef _SC_PAGE_SIZE
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  // A failed (-1) or zero answer gives nullopt rather than a room of zero bytes.
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#else
  (void)pages;
  return std::nullopt;
#endif
}

}  // namespace

std::optional<MemoryRoom> system_memory_room() {
#ifdef _WIN32
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (GlobalMemoryStatusEx(&status) == 0 || status.ullTotalPhys == 0) return std::nullopt;
  return MemoryRoom{static_cast<std::uint64_t>(status.ullTotalPhys),
                    static_cast<std::uint64_t>(status.ullAvailPhys)};
#else
  // Linux says what can be taken without swapping in MemAvailable; free memory alone would
  // leave out the page cache, which a busy computer fills.
  std::ifstream meminfo("/proc/meminfo");
  std::optional<std::uint64_t> total;
  std::optional<std::uint64_t> available;
  // Reading stops once both fields are found; a missing file leaves both unset, and the sysconf
  // figures are used instead.
  for (std::string line; (!total || !available) && std::getline(meminfo, line);) {
    if (const auto v = meminfo_field(line, "MemTotal")) total = v;
    if (const auto v = meminfo_field(line, "MemAvailable")) available = v;
  }
  if (total && available) return MemoryRoom{*total, *available};
#if defined(_SC_PHYS_PAGES) && defined(_SC_AVPHYS_PAGES)
  // Free pages leave out the page cache, so this fallback can report less available memory than
  // MemAvailable would.
  const auto physical = pages_in_bytes(::sysconf(_SC_PHYS_PAGES));
  const auto free_now = pages_in_bytes(::sysconf(_SC_AVPHYS_PAGES));
  if (physical && free_now) return MemoryRoom{*physical, *free_now};
#endif
  return std::nullopt;
#endif
}

std::optional<std::uint64_t> system_disk_room(const std::string& path) {
  std::error_code failed;
  const std::filesystem::space_info disk = std::filesystem::space(native_path(path), failed);
  // A failed query gives nullopt, not zero, so it is not reported as a full disk.
  if (failed) return std::nullopt;
  return static_cast<std::uint64_t>(disk.available);
}

void set_room_source(RoomSource source) {
  std::lock_guard lock(source_mutex);
  current_source() = std::move(source);
}

std::optional<MemoryRoom> memory_room() {
  std::function<std::optional<MemoryRoom>()> memory;
  {
    std::lock_guard lock(source_mutex);
    // Copied under the lock and called after it, so a slow source does not hold the mutex while
    // set_room_source waits.
    memory = current_source().memory;
  }
  return memory ? memory() : system_memory_room();
}

std::optional<std::uint64_t> disk_room(const std::string& path) {
  std::function<std::optional<std::uint64_t>(const std::string&)> disk;
  {
    std::lock_guard lock(source_mutex);
    disk = current_source().disk;
  }
  return disk ? disk(path) : system_disk_room(path);
}

}  // namespace gridlark
