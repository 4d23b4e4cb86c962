// Names of new sheet tables: "T" and 8 characters drawn from A-Z, a-z and 0-9.
#pragma once

#include <string>

namespace gridlark {

// Draws a new name with a generator that belongs to the calling thread and is seeded from the
// operating system's random source. No check is made against existing tables: a collision
// has a chance of 1 in 62^8 per existing table.
std::string new_table_name();

}  // namespace gridlark
