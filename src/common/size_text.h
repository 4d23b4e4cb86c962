// Sizes written for a person, in the refusals of work that would not fit and of lines that are
// too long. Every text of a byte count goes through here, so that one size reads the same in
// every message.
#pragma once

#include <cstdint>
#include <string>

namespace gridlark {

// "4.5 GB", "320 MB", "12 KB", "512 bytes": in the decimal units that memory and disks are
// sold in, up to TB, with one decimal below ten units.
std::string room_size_text(std::uint64_t bytes);

// "2.2 GB", "40.0 KB", "45870.3 GB": with `decimals` places, in KB, MB or GB (a larger figure
// stays in GB); "999 bytes" below a kilobyte.
std::string fixed_size_text(std::uint64_t bytes, int decimals);

// "256 MiB" for a whole number of mebibytes, "1000 bytes" otherwise: limits that are set in
// binary units read as they were set.
std::string binary_size_text(std::uint64_t bytes);

}  // namespace gridlark
