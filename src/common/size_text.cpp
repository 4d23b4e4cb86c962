/*
 * Writes byte counts for messages: all three formats share one unit table and one printf
 * formatter, and a count too small for any unit is written in whole bytes.
 */
#include "common/size_text.h"

#include <cstdio>
#include <span>

namespace gridlark {
namespace {

struct Unit {
  double size;
  const char* name;
};

// Largest first, so the first unit that the count reaches is the one chosen.
constexpr Unit kDecimalUnits[] = {{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};

std::string bytes_text(std::uint64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string unit_text(double value, int decimals, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

}  // namespace

std::string room_size_text(std::uint64_t bytes) {
  for (const Unit& unit : kDecimalUnits) {
    const double value = static_cast<double>(bytes) / unit.size;
    if (value < 1) continue;
    // Example: 4,500,000,000 bytes give 0.0045 in TB, skipped, then 4.5 in GB, written "4.5 GB";
    // 12,000,000,000 give 12, written "12 GB" with no decimal.
    return unit_text(value, value < 9.95 ? 1 : 0, unit.name);
  }
  return bytes_text(bytes);
}

std::string fixed_size_text(std::uint64_t bytes, int decimals) {
  if (bytes < 1000) return bytes_text(bytes);
  // Without TB: a new sheet's need has always been told in GB, however large.
  const std::span<const Unit> units(kDecimalUnits + 1, std::size(kDecimalUnits) - 1);
  const auto value = static_cast<double>(bytes);
  Unit unit = units.back();
  // A count of 1000 bytes or more always reaches KB; one of TB size stops at GB, so
  // 45,870,300,000,000 bytes give "45870.3 GB" with one decimal.
  for (const Unit& u : units) {
    if (value >= u.size) {
      unit = u;
      break;
    }
  }
  return unit_text(value / unit.size, decimals, unit.name);
}

std::string binary_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // 1,048,576 bytes give "1 MiB"; 1,572,864 bytes (1.5 MiB) stay as a count of bytes, so the
  // figure reads exactly.
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace gridlark
