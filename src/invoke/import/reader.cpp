#include "invoke/import/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "common/file_descriptor.h"
#include "common/files_being_read.h"
#include "common/native_path.h"
#include "common/system_error_text.h"
#include "invoke/import/room.h"

namespace gridlark {

namespace {

Status create_from_template(const std::string& path) {
  FileStatus info;
  if (native_stat(path, info) == 0) return Status::ok();
  // O_EXCL: a file that appeared meanwhile is read as it is, never overwritten.
  const int fd = native_open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Status::ok();
    return Status::error("cannot create " + path + ": " + system_error_text(errno));
  }
  const FileDescriptor file(fd);
  std::size_t written = 0;
  while (written < kMissingFileTemplate.size()) {
    const ssize_t n =
        ::write(fd, kMissingFileTemplate.data() + written, kMissingFileTemplate.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Status::error("cannot write " + path + ": " + system_error_text(errno));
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
    return Status::error("cannot read " + path + ": " + system_error_text(errno));
  }
  if (!S_ISREG(info.st_mode)) return not_a_regular_file(path);
#ifdef O_NONBLOCK
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Status::error("cannot read " + path + ": " + system_error_text(errno));
  }
#endif
  return Status::ok();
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
    return Status::error("cannot read " + path + ": " + system_error_text(errno));
  }
  return Status::ok();
}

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
    if (fd < 0) return Status::error("cannot open " + path + ": " + system_error_text(errno));
    const FileDescriptor file(fd);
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

}  // namespace gridlark
