// The fault-injection suite's own program: SQLite's allocator and default VFS can be replaced
// only before SQLite is initialised, so this cannot share a process with the other suites.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "injected_faults.h"

int main(int argc, char** argv) {
  gridlark::test::install_fault_injection();
  // Every step of a command in file mode syncs the database file, thousands of times in all;
  // on a memory-backed folder that costs little and wears no disk.
  std::error_code ec;
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec)) {
    setenv("TMPDIR", "/dev/shm", 1);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
