#include "invoke/import/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/fatal.h"
#include "common/files_being_read.h"
#include "common/native_path.h"
#include "db_manager/database_files.h"
#include "invoke/import/inserter.h"
#include "invoke/import/room.h"
#include "invoke/page/page_cache.h"
#include "invoke/sheet/layout.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"
#include "invoke/worker/background_error.h"

namespace gridlark {

namespace {

std::string system_reason(int error) { return std::generic_category().message(error); }

// A file descriptor that closes itself.
class InputFile {
 public:
  InputFile() = default;
  explicit InputFile(int fd) : fd_(fd) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_ = -1;
};

Status create_from_template(const std::string& path) {
  FileStatus info;
  if (native_stat(path, info) == 0) return Status::ok();
  // O_EXCL: a file that appeared meanwhile is read as it is, never overwritten.
  const int fd = native_open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Status::ok();
    return Status::error("cannot create " + path + ": " + system_reason(errno));
  }
  InputFile file(fd);
  std::size_t written = 0;
  while (written < kMissingFileTemplate.size()) {
    const ssize_t n =
        ::write(fd, kMissingFileTemplate.data() + written, kMissingFileTemplate.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::error("cannot write " + path + ": " + system_reason(errno));
    written += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

// Only a regular file is imported. A FIFO or a device may never deliver an end (a FIFO that no
// program writes to, a terminal, /dev/zero), and such an import would never end, nor would a
// driver that waits for its workers. The type is looked at before the open (opening a device
// may already act on it) and again on the open descriptor, so a name that changes in between
// cannot slip past; the open itself does not wait (a FIFO without a writer would block it),
// and reads then wait as usual.
#ifdef O_NONBLOCK
constexpr int kOpenWithoutWaiting = O_NONBLOCK | O_NOCTTY;
#else
constexpr int kOpenWithoutWaiting = 0;
#endif

Status not_a_regular_file(const std::string& path) {
  return Status::error("cannot read " + path + ": not a regular file");
}

Status require_regular_file(int fd, const std::string& path) {
  FileStatus info;
  if (native_fstat(fd, info) != 0) {
    return Status::error("cannot read " + path + ": " + system_reason(errno));
  }
  if (!S_ISREG(info.st_mode)) return not_a_regular_file(path);
#ifdef O_NONBLOCK
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Status::error("cannot read " + path + ": " + system_reason(errno));
  }
#endif
  return Status::ok();
}

// The sheet table, when a failed creation still left it behind (a base index failed after the
// table was made); a query that fails counts as no table.
bool table_exists(sqlite3* db, const std::string& table) {
  bool found = false;
  const Status read = read_rows(
      db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = " + quote_literal(table),
      [&found](sqlite3_stmt*) {
        found = true;
        return Status::ok();
      });
  return read && found;
}

// Fills `buffer` as far as the file allows, so that chunks are whole 1 MiB pieces also when
// the file is a pipe that delivers less per read; `got` is 0 at the end of the file. A pipe
// whose other end has gone counts as the end of the file.
Status fill(int fd, char* buffer, std::size_t size, std::size_t& got, const std::string& path) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET) break;
    return Status::error("cannot read " + path + ": " + system_reason(errno));
  }
  return Status::ok();
}

std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// The first column of the one row that `sql` answers, or nullopt.
std::optional<std::int64_t> pragma_value(sqlite3* db, std::string_view sql) {
  std::optional<std::int64_t> value;
  const Status read = read_rows(db, sql, [&](sqlite3_stmt* stmt) {
    value = sqlite3_column_int64(stmt, 0);
    return Status::ok();
  });
  return read ? value : std::nullopt;
}

// The sorts behind the index builds. With temporary storage in memory SQLite sorts a whole
// column as one in-memory list, and a large page cache makes its sorted runs as large; for a
// million rows that is about half again slower than sorting page-cache-sized runs and merging
// them from temporary files, and for a file of a gigabyte the list alone outgrows the import's
// memory. So for the index builds alone the connection uses temporary files and SQLite's
// default cache size, and both settings return to what they were before the lock is released,
// so no other command sees them. Changing the temporary storage drops the connection's
// temporary tables, so the switch is made only when there are none, and never inside an open
// transaction (SQLite refuses it there).
class IndexBuildSettings {
 public:
  explicit IndexBuildSettings(sqlite3* db) : db_(db) {
    if (sqlite3_get_autocommit(db_) == 0) return;
    // Reading the temporary schema would bring it into being, and the switch would then reset
    // every schema of the connection, so that the next statement reparses every sheet's; a
    // temporary schema not yet made holds nothing.
    const bool temp_made = sqlite3_db_filename(db_, "temp") != nullptr;
    const auto temp_objects =
        temp_made ? pragma_value(db_, "SELECT count(*) FROM temp.sqlite_master") : 0;
    const auto temp_store = pragma_value(db_, "PRAGMA temp_store");
    const auto cache_size = pragma_value(db_, "PRAGMA cache_size");
    if (temp_objects != 0 || !temp_store || !cache_size) return;
    if (!execute_one(db_, "PRAGMA temp_store = FILE")) return;
    temp_store_ = *temp_store;
    cache_size_ = *cache_size;
    switched_ = true;
    (void)execute_one(db_, "PRAGMA cache_size = " + std::to_string(kSortingCacheSize));
  }
  ~IndexBuildSettings() {
    if (!switched_) return;
    (void)execute_one(db_, "PRAGMA cache_size = " + std::to_string(cache_size_));
    (void)execute_one(db_, "PRAGMA temp_store = " + std::to_string(temp_store_));
  }
  IndexBuildSettings(const IndexBuildSettings&) = delete;
  IndexBuildSettings& operator=(const IndexBuildSettings&) = delete;

 private:
  // SQLite's own default (2 MB): sorted runs that stay within the processor's caches.
  static constexpr int kSortingCacheSize = -2000;
  sqlite3* db_;
  bool switched_ = false;
  std::int64_t temp_store_ = 0;
  std::int64_t cache_size_ = 0;
};

}  // namespace

Status LineFramer::too_long() const {
  return Status::error("line " + std::to_string(lines_ + 1) + " is longer than " +
                       byte_size_text(max_line_bytes_));
}

Status LineFramer::hand_over(const LineSink& sink, std::string_view line, LineEnd end) {
  if (line.size() > max_line_bytes_) return too_long();
  ++lines_;
  return sink(line, end);
}

Status LineFramer::feed(std::string_view chunk, const LineSink& sink) {
  if (first_chunk_) {
    first_chunk_ = false;
    if (chunk.size() >= 2 && chunk[0] == '\xFE' && chunk[1] == '\xFF') mode_ = FramingMode::utf16be;
    if (chunk.size() >= 2 && chunk[0] == '\xFF' && chunk[1] == '\xFE') mode_ = FramingMode::utf16le;
  }
  work_.append(chunk);
  std::size_t line_start = 0;
  std::size_t pos = scanned_;
  const Status scanned = mode_ == FramingMode::bytes ? scan_bytes(sink, line_start, pos)
                                                     : scan_utf16(sink, line_start, pos);
  if (!scanned) return scanned;
  work_.erase(0, line_start);
  scanned_ = pos - line_start;
  // What is left is the start of a line whose end has not come yet.
  if (work_.size() > max_line_bytes_) return too_long();
  return Status::ok();
}

Status LineFramer::scan_bytes(const LineSink& sink, std::size_t& line_start, std::size_t& pos) {
  const char* p = work_.data();
  const std::size_t n = work_.size();
  // The next LF and CR at or after pos, found with memchr and kept until passed, so that a
  // file that uses only one of them is not searched to its end for the other on every line.
  const auto find = [&](char c, std::size_t from) {
    const void* hit = std::memchr(p + from, c, n - from);
    return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : n;
  };
  std::size_t next_lf = find('\n', pos);
  std::size_t next_cr = find('\r', pos);
  while (pos < n) {
    if (next_lf < pos) next_lf = find('\n', pos);
    if (next_cr < pos) next_cr = find('\r', pos);
    const std::size_t at = next_lf < next_cr ? next_lf : next_cr;
    if (at == n) {
      pos = n;
      break;
    }
    const std::string_view line(p + line_start, at - line_start);
    if (p[at] == '\n') {
      if (Status s = hand_over(sink, line, LineEnd::lf); !s) return s;
      pos = at + 1;
    } else if (at + 1 == n) {
      pos = at;  // the next chunk's first byte tells whether an LF follows
      break;
    } else if (p[at + 1] == '\n') {
      if (Status s = hand_over(sink, line, LineEnd::cr_lf); !s) return s;
      pos = at + 2;
    } else {
      if (Status s = hand_over(sink, line, LineEnd::cr); !s) return s;
      pos = at + 1;
    }
    line_start = pos;
  }
  return Status::ok();
}

Status LineFramer::scan_utf16(const LineSink& sink, std::size_t& line_start, std::size_t& pos) {
  const char* p = work_.data();
  const std::size_t n = work_.size();
  // Byte order: the byte of a unit that is 0x00 for CR and LF comes first in big endian.
  const std::size_t zero = mode_ == FramingMode::utf16be ? 0 : 1;
  const std::size_t low = 1 - zero;
  const auto unit_is = [&](std::size_t at, char c) {
    return p[at + zero] == 0 && p[at + low] == c;
  };
  while (pos + 2 <= n) {
    const std::string_view line(p + line_start, pos - line_start);
    if (unit_is(pos, '\n')) {
      if (Status s = hand_over(sink, line, LineEnd::lf); !s) return s;
      pos += 2;
      line_start = pos;
    } else if (unit_is(pos, '\r')) {
      if (pos + 4 > n) break;  // wait for the unit after it
      const bool crlf = unit_is(pos + 2, '\n');
      if (Status s = hand_over(sink, line, crlf ? LineEnd::cr_lf : LineEnd::cr); !s) return s;
      pos += crlf ? 4 : 2;
      line_start = pos;
    } else {
      pos += 2;
    }
  }
  return Status::ok();
}

Status LineFramer::finish(const LineSink& sink) {
  const Status s = hand_over(sink, work_, LineEnd::end_of_file);
  work_.clear();
  scanned_ = 0;
  return s;
}

namespace {

Status read_lines(int fd, const std::string& path, ImportParseState& state, LineFramer& framer) {
  // Not zeroed: a small file touches only the pages that its bytes fill.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kImportReadSize);
  const LineFramer::LineSink sink = [&state](std::string_view line, LineEnd end) {
    return parse_import_line(state, line, end);
  };
  bool first = true;
  // Until a chunk holds something other than ASCII, which reads the same in every candidate
  // encoding, the lines so far are read as UTF-8 and the choice stays open.
  bool decided = false;
  for (;;) {
    std::size_t got = 0;
    if (Status read = fill(fd, buffer.get(), kImportReadSize, got, path); !read) return read;
    if (got == 0) break;
    const std::string_view chunk(buffer.get(), got);
    if (first) {
      struct stat info;
      const auto size = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
      if (Status fits = check_import_room(state.conn, size, chunk); !fits) return fits;
    }
    if (!decided) {
      const auto decision = decide_chunk_encoding(chunk, first);
      decided = decision.has_value();
      if (decided || first) set_import_encoding(state, decision.value_or(EncodingDecision{}));
    }
    first = false;
    if (Status framed = framer.feed(chunk, sink); !framed) return framed;
  }
  return framer.finish(sink);
}

}  // namespace

Status read_import_file(const std::string& path, ImportParseState& state) {
  LineFramer framer;
  try {
    if (Status made = create_from_template(path); !made) return made;
    FileStatus seen;
    if (native_stat(path, seen) == 0 && !S_ISREG(seen.st_mode)) return not_a_regular_file(path);
    const int fd = native_open(path, O_RDONLY | O_CLOEXEC | kOpenWithoutWaiting);
    if (fd < 0) return Status::error("cannot open " + path + ": " + system_reason(errno));
    InputFile file(fd);
    if (Status regular = require_regular_file(fd, path); !regular) return regular;
    // Until the last line is read, no export of this program may replace the file.
    const FileBeingRead reading(descriptor_identity(fd));
    return read_lines(file.get(), path, state, framer);
  } catch (const std::bad_alloc&) {
    // The parser keeps its batch whole when a line fails, so the rows before this line are
    // still stored.
    return Status::error("out of memory at line " + std::to_string(framer.lines() + 1));
  }
}

void open_worker(std::string path, std::string table, ConnectionHandle conn, WindowRef window) {
  Status created = Status::ok();
  bool made = true;
  std::string database;
  {
    auto locked = conn->lock_for_worker();
    created = create_sheet_table(locked.db(), table);
    if (!created) made = table_exists(locked.db(), table);
    database = database_file_name(locked.db());
  }
  if (!created) {
    report_background_error(*window, table, path, created.message());
    // Announcing a table that was never made would show a sheet that every command fails on;
    // the error alone ends the interface's wait.
    if (made) window->emit("emit-open", json_text(table));
    return;
  }

  auto channel = std::make_shared<ImportChannel>(kImportChannelCapacity);
  // Made before the inserter starts: from there to the join nothing throws (the reading and
  // the last batch answer running out of memory as a failure).
  ImportParseState state(table, conn, ImportSender(channel));
  std::thread inserter;
  try {
    inserter = std::thread(insert_worker, channel, table, conn, window);
  } catch (const std::system_error& e) {
    fatal(std::string("unable to start the import's inserter thread: ") + e.what());
  }

  // Closing a descriptor of the working database file would drop the locks that SQLite holds
  // on it, and its pages are no CSV text anyway.
  Status read =
      database_file_part(path, database) == DatabaseFilePart::none
          ? read_import_file(path, state)
          : Status::error("cannot read " + path + ": it is a file of the working database");
  // The rows parsed before a failing line are stored all the same.
  const Status flushed = flush_import_batch(state);
  if (read) read = flushed;
  state.sender.close();
  inserter.join();

  // The inserter's failure comes first: a parser that could not send failed because of it.
  std::optional<std::string> failure = channel->failure();
  if (!failure && !read) failure = read.message();
  if (failure) report_background_error(*window, table, path, *failure);

  // Each index is built under a hold of the lock of its own, as each batch of rows is stored,
  // so that a command of any sheet waits for one build at most: the commands that wait go
  // ahead between two builds (a page of this sheet meanwhile is answered from the indexes it
  // has so far, only more slowly). The last build, the kept positions and "emit-open" share
  // one hold, so that a command that runs after "emit-open" finds the sheet complete.
  const std::vector<std::string> statements =
      import_index_statements(table, state.columns->width());
  Status indexed = Status::ok();
  const auto build = [&](sqlite3* db, const std::string& sql) {
    const IndexBuildSettings for_sorting(db);
    indexed = execute_one(db, sql);
  };
  std::size_t built = 0;
  for (; indexed && built + 1 < statements.size(); ++built) {
    auto locked = conn->lock_for_worker();
    build(locked.db(), statements[built]);
  }
  auto locked = conn->lock_for_worker();
  if (indexed && built < statements.size()) build(locked.db(), statements[built]);
  if (!indexed && !failure) report_background_error(*window, table, path, indexed.message());
  // Within the last hold, so that the grid's first page finds the positions built. A failure
  // only leaves them to that page.
  if (indexed) (void)keep_positions(locked, table);
  window->emit("emit-open", json_text(table));
}

}  // namespace gridlark
