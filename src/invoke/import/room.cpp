/*
 * Estimates how many bytes a CSV import will take as a sheet, and compares that plus a spare
 * margin with the room left where the database keeps its pages. The database file name decides the
 * place: an empty name means memory mode and is measured with memory_room, and any other name with
 * disk_room on that file. estimate_import_bytes and check_import_room refuse a file before its
 * first row. import_batch_bytes and field_index_bytes feed check_room_to_go_on before each batch.
 * When the system gives no figures, every check passes.
 */
#include "invoke/import/room.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/size_text.h"
#include "common/system_room.h"
#include "invoke/sheet/layout.h"

namespace gridlark {

namespace {

// Per-row and per-field byte weights that the whole-file estimate and the per-batch measure share,
// so the two agree.
constexpr std::uint64_t kRowBytes = 40;
constexpr std::uint64_t kFieldBytes = 22;
// Bytes per stored cell in the field indexes, which are built after the last row.
constexpr std::uint64_t kFieldIndexBytes = 20;
constexpr std::uint64_t kMiB = 1024 * 1024;
// Beyond the sheet itself: the import's own buffers (a read chunk, a line, the batches on
// their way) and the program around it.
constexpr std::uint64_t kWorkingBytes = 64 * kMiB;

// What the rest of the computer keeps: the working bytes and, in memory, a sixty-fourth of it
// (some 400 MB of 24 GB), so that other programs and the system are not pushed into swapping.
struct Room {
  bool in_memory = true;
  // The bytes free now. The spare must still be free after the import on top of what the import
  // needs.
  std::uint64_t available = 0;
  std::uint64_t spare = 0;
};

// An empty name stands for memory mode. It returns nullopt when the system gives no figures, and
// every caller then lets the import go on.
std::optional<Room> room_of(const std::string& database) {
  if (database.empty()) {
    const auto memory = memory_room();
    if (!memory) return std::nullopt;
    return Room{true, memory->available, kWorkingBytes + memory->total / 64};
  }
  const auto disk = disk_room(database);
  if (!disk) return std::nullopt;
  // On disk the spare is the working bytes alone, with no share of the disk's size.
  return Room{false, *disk, kWorkingBytes};
}

std::string where(const Room& room) {
  return room.in_memory ? " of memory" : " on the disk of the database file";
}

std::uint64_t count_of(std::string_view bytes, char c) {
  std::uint64_t n = 0;
  std::size_t at = 0;
  // Each search starts just past the last hit. An empty remainder passes a size of zero, which
  // finds nothing and ends the loop.
  while (const void* hit = std::memchr(bytes.data() + at, c, bytes.size() - at)) {
    ++n;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data()) + 1;
  }
  return n;
}

}  // namespace

std::string database_file(sqlite3* db) {
  const char* name = sqlite3_db_filename(db, "main");
  return name != nullptr ? name : "";
}

std::uint64_t estimate_import_bytes(std::uint64_t file_size, std::string_view first_chunk) {
  // A chunk with no LF at all is taken to break its lines with a lone CR.
  const char line_break = count_of(first_chunk, '\n') > 0 ? '\n' : '\r';
  // Lines of the chunk, and the widest one's fields.
  std::uint64_t lines = 0;
  std::uint64_t widest = 1;
  std::string_view rest = first_chunk;
  while (!rest.empty()) {
    // The last piece of the chunk counts as a line even with no break after it, though the chunk
    // may cut it short.
    const std::size_t end = std::min(rest.find(line_break), rest.size());
    // Fields are counted as commas plus one.
    widest = std::max(widest, count_of(rest.substr(0, end), ',') + 1);
    ++lines;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  widest = std::min<std::uint64_t>(widest, kMaxSheetFields);
  const std::uint64_t sample = std::max<std::uint64_t>(first_chunk.size(), 1);
  // Scales the chunk's line count to the whole file. Example: a 1,000,000-byte file whose
  // 65,536-byte first chunk holds 1,000 lines of at most 5 fields gives 15,258 rows, each 40 + 5 ×
  // 22 = 150 bytes, so 2,288,700 + 1,000,000 + 200,000 = 3,488,700 bytes.
  const std::uint64_t rows =
      std::max<std::uint64_t>(1, file_size * std::max<std::uint64_t>(lines, 1) / sample);
  return rows * (kRowBytes + kFieldBytes * widest) + file_size + file_size / 5;
}

std::uint64_t import_batch_bytes(const ImportBatch& batch) {
  return batch.rows.size() * kRowBytes + batch.cells.size() * kFieldBytes + batch.text.size() +
         batch.text.size() / 5;
}

std::uint64_t field_index_bytes(std::uint64_t cells) { return cells * kFieldIndexBytes; }

Status check_import_room(const std::string& database, std::uint64_t file_size,
                         std::uint64_t needed) {
  const auto room = room_of(database);
  // Passes when the system gives no figures, or when the need and the spare together stay within
  // what is free.
  if (!room || needed + room->spare <= room->available) return Status::ok();
  std::string text = "this file of " + room_size_text(file_size) + " needs about " +
                     room_size_text(needed) + where(*room) + " as a sheet, and " +
                     room_size_text(room->available) + " is free";
  text += room->in_memory
              ? "; a database file would hold it: switch to file mode and open the file again"
              : "; free some room on that disk, or switch to another database file";
  return Status::error(text);
}

Status check_import_room(const ConnectionHandle& conn, std::uint64_t file_size,
                         std::string_view first_chunk) {
  std::string database;
  {
    // The lock is held only to read the file name; the room check runs after it is released.
    auto locked = conn->lock_for_worker();
    database = database_file(locked.db());
  }
  return check_import_room(database, file_size, estimate_import_bytes(file_size, first_chunk));
}

Status check_room_to_go_on(const std::string& database, std::uint64_t next, std::uint64_t indexes,
                           std::uint64_t last_line) {
  const auto room = room_of(database);
  // With no figures from the system, the import goes on.
  if (!room) return Status::ok();
  // A file's index builds pass through its write-ahead log, which holds them once more.
  const std::uint64_t needed = next + (room->in_memory ? indexes : 2 * indexes);
  if (needed + room->spare <= room->available) return Status::ok();
  std::string text = (last_line == 0 ? std::string("stopped before the first row")
                                     : "stopped after line " + std::to_string(last_line)) +
                     ": only " + room_size_text(room->available) + " is left" + where(*room) +
                     "; the rows before it are kept";
  text += room->in_memory
              ? ", and a database file would hold the whole file: switch to file mode and open "
                "it again"
              : "";
  return Status::error(text);
}

}  // namespace gridlark
