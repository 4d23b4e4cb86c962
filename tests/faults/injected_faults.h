// The faults that the fault-injection suite makes SQLite meet: the Nth write, sync or truncate
// of any file through the default VFS answers a full disk or an I/O error, or the Nth
// allocation of SQLite's allocator fails. One fault is armed at a time and fires once; the
// calls after it succeed again, as on a disk where room was freed or a moment of memory
// pressure that passed.
#pragma once

#include <cstdint>

namespace gridlark::test {

enum class FaultKind { disk_full, io_error, out_of_memory };

const char* fault_kind_name(FaultKind kind);

// Installs the counting allocator and the wrapping VFS (as the default one). Must run before
// SQLite is initialised, that is before the first connection is opened.
void install_fault_injection();

// The `nth` counted call of `kind` from now on fails (1 is the next one).
void arm_fault(FaultKind kind, std::uint64_t nth);
// Disarms; answers whether the armed fault fired.
bool disarm_fault();

}  // namespace gridlark::test
