// Whether an import fits where the working database keeps its pages: in the computer's memory
// (memory mode) or on the disk of the database file (file mode). A sheet far larger than
// either would otherwise grow until the system ends the program, and every sheet with it, so
// an import that cannot fit is refused before its first row, and one that outgrows what is
// left stops while there is still room to build the indexes of the rows it has stored.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/import/channel.h"

namespace gridlark {

// About how many bytes a sheet of a `file_size`-byte CSV file takes in the database with its
// indexes, from the shape of its first chunk (its lines and fields): each row some 40 bytes
// (its own header and the three base indexes), each field of the widest line some 22 (an entry
// in its number index and in its date index, and its cells' headers), and the text a fifth
// again. Measured on files of 1,000,000 lines, this is within 10% of the database's size for
// files of short numbers (8.5 times the file) to files of long texts (1.6 times).
std::uint64_t estimate_import_bytes(std::uint64_t file_size, std::string_view first_chunk);

// About how many bytes `batch` takes once stored, by the same measure.
std::uint64_t import_batch_bytes(const ImportBatch& batch);

// The field indexes of `cells` stored cells (built after the last row), in bytes.
std::uint64_t field_index_bytes(std::uint64_t cells);

// Refuses an import whose estimated sheet (`needed` bytes) does not fit, with room to spare,
// in the memory the computer has left or on the database file's disk. A system that does not
// say lets it go.
Status check_import_room(const std::string& database, std::uint64_t file_size,
                         std::uint64_t needed);

// check_import_room for the database that `conn` works on now (asked under the lock) and the
// estimate of a file of `file_size` bytes that begins with `first_chunk`.
Status check_import_room(const ConnectionHandle& conn, std::uint64_t file_size,
                         std::string_view first_chunk);

// Before a batch is stored: fails, naming `last_line` (the last line stored), when storing
// `next` more bytes and then building `indexes` bytes of indexes would leave less than the
// spare room.
Status check_room_to_go_on(const std::string& database, std::uint64_t next, std::uint64_t indexes,
                           std::uint64_t last_line);

}  // namespace gridlark
