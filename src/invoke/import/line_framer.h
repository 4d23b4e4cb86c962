// The import's line framer: cuts the bytes of a file, chunk by chunk, into physical lines for
// the line parser, in the byte framing or in the UTF-16 framing that the file's mark asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/status.h"

namespace gridlark {

// How a physical line ended in the file. A quoted field that spans lines keeps the break as it
// stood; the end of the file ends the last line (whatever the reader had left).
enum class LineEnd { lf, cr, cr_lf, end_of_file };

// The longest physical line, and the longest record, that an import takes: far beyond any
// real CSV line, and a bound on what one line can make the reader hold (a file without line
// breaks, such as a device that never ends, stops here instead of exhausting memory).
inline constexpr std::size_t kMaxImportLineBytes = std::size_t{256} * 1024 * 1024;

// "256 MiB" for the bound above; other sizes in bytes.
std::string byte_size_text(std::size_t bytes);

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

}  // namespace gridlark
