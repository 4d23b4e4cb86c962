// The import worker: the thread that invoke_open starts. It creates the sheet table, then reads
// the file while a batch inserter of its own stores the rows, and at the end indexes the number
// and date columns and announces the sheet.
#pragma once

#include <cstddef>
#include <string>

#include "db_manager/db_manager.h"
#include "invoke/event_sink.h"

namespace gridlark {

// Batches that may wait for the inserter; beyond this the parser waits, so an import's memory
// does not grow with the file when the database is slower than the parser.
inline constexpr std::size_t kImportChannelCapacity = 4;

// The thread body of one import. Whatever fails, the channel is closed, the inserter joined and
// the lock released before it ends; a failure is reported with "emit-error" (the rows stored
// before it stay) and "emit-open" follows whenever the sheet table exists, so that nothing
// waits for it forever. A table that could not be made at all is reported by "emit-error"
// alone.
void open_worker(std::string path, std::string table, ConnectionHandle conn, WindowRef window);

}  // namespace gridlark
