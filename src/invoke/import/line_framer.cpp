#include "invoke/import/line_framer.h"

#include <cstring>

namespace gridlark {

std::string byte_size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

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

}  // namespace gridlark
