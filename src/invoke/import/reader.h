// The import reader: the thread that invoke_open starts. It creates the sheet table, starts the
// batch inserter, reads the file in chunks, cuts the bytes into lines for the line parser, and
// at the end joins the inserter, indexes the number and date columns and announces the sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/status.h"
#include "db_manager/db_manager.h"
#include "invoke/event_sink.h"
#include "invoke/import/parser.h"

namespace gridlark {

// One read asks for this much: large enough that reading costs little per byte, small enough
// that a chunk and its copy behind the tail stay a few MiB however large the file.
inline constexpr std::size_t kImportReadSize = 1024 * 1024;

// What a path that does not exist becomes before it is read: four lines of five empty fields,
// without a final line break (19 bytes).
inline constexpr std::string_view kMissingFileTemplate = ",,,,\n,,,,\n,,,,\n,,,,";

// Batches that may wait for the inserter; beyond this the parser waits, so an import's memory
// does not grow with the file when the database is slower than the parser.
inline constexpr std::size_t kImportChannelCapacity = 4;

enum class FramingMode { bytes, utf16be, utf16le };

// Cuts a stream of chunks into lines. The first chunk decides the mode once: FE FF gives
// UTF-16BE framing, FF FE UTF-16LE, anything else bytes (a later chunk that happens to begin
// with those bytes is ordinary text). In byte mode CR LF, a lone CR and a lone LF each end one
// line; in the UTF-16 modes the same code units do, looked for at code-unit positions only so
// that the bytes of two neighbouring characters never read as a line break. A CR at the end of
// the bytes so far waits for the next chunk, so a CR LF split across chunks is one break.
//
// A line longer than `max_line_bytes` fails the framing (before the sink sees it, and as soon
// as the bytes without a line break pass the bound), so a file without line breaks costs a
// bounded amount of memory.
class LineFramer {
 public:
  // Called with each line (a view valid during the call) and how it ended; a failure it
  // answers stops the framing and is answered.
  using LineSink = std::function<Status(std::string_view line, LineEnd end)>;

  explicit LineFramer(std::size_t max_line_bytes = kMaxImportLineBytes)
      : max_line_bytes_(max_line_bytes) {}

  Status feed(std::string_view chunk, const LineSink& sink);
  // The bytes after the last line break, even none, as the last line.
  Status finish(const LineSink& sink);

  FramingMode mode() const noexcept { return mode_; }
  // Lines handed to the sink so far.
  std::uint64_t lines() const noexcept { return lines_; }

 private:
  Status hand_over(const LineSink& sink, std::string_view line, LineEnd end);
  Status too_long() const;

  Status scan_bytes(const LineSink& sink, std::size_t& line_start, std::size_t& pos);
  Status scan_utf16(const LineSink& sink, std::size_t& line_start, std::size_t& pos);

  std::string work_;         // the tail, then the chunk just fed
  std::size_t scanned_ = 0;  // bytes of work_ already looked at (all within the current line)
  bool first_chunk_ = true;
  FramingMode mode_ = FramingMode::bytes;
  std::size_t max_line_bytes_;
  std::uint64_t lines_ = 0;
};

// Reads the file at `path` (created from kMissingFileTemplate when nothing exists there) and
// hands every line to parse_import_line, the tail last; primes the state's encoding decision
// from the first chunk. Fails on a path that cannot be created, opened or read, on one that is
// not a regular file (a FIFO, a device or a folder, refused without waiting for it), a line
// longer than kMaxImportLineBytes, memory that runs out, and with the parser's first failure.
Status read_import_file(const std::string& path, ImportParseState& state);

// The thread body of one import. Whatever fails, the channel is closed, the inserter joined and
// the lock released before it ends; a failure is reported with "emit-error" (the rows stored
// before it stay) and "emit-open" follows whenever the sheet table exists, so that nothing
// waits for it forever. A table that could not be made at all is reported by "emit-error"
// alone.
void open_worker(std::string path, std::string table, ConnectionHandle conn, WindowRef window);

}  // namespace gridlark
