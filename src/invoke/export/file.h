// The file side of the CSV export: a buffered writer that puts the rows into the file the
// target names and replaces that file only when everything was written.
//
// The target is followed through symbolic links to the file they name, so the link stays a
// link and the file it points to gets the rows. Only a regular file is written: a folder, a
// FIFO or a device at the target is refused, as is an existing file that this process may not
// write. Normally the rows go to a temporary file in the named file's folder, which is renamed
// over it at the end, so a failed export leaves whatever was there untouched and no partial
// file behind; the replacement keeps the old file's permissions and, where the system allows,
// its owner and group. Where the folder allows no temporary file (or no rename over the file)
// but the file itself may be written, the file is written in place instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_descriptor.h"
#include "common/result.h"
#include "common/status.h"

namespace gridlark {

class ExportFile {
 public:
  // Bytes gathered before one write call: large enough that the system call cost vanishes
  // against encoding, small enough that memory stays flat whatever the row count.
  static constexpr std::size_t kBufferBytes = 1 << 20;

  // Prepares writing to `target`. On failure answers "cannot create file <target>: <reason>"
  // (the folder allows no new file), or "cannot write file <target>: <reason>" (the target
  // is not a regular file, or may not be written); every text names `target` as given.
  static Result<ExportFile> create(const std::string& target);

  ExportFile() = default;
  ExportFile(ExportFile&& other) noexcept;
  ExportFile& operator=(ExportFile&& other) noexcept;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  // Closes the files and removes the temporary file unless commit() succeeded.
  ~ExportFile();

  // The pending bytes; callers append to it and call flush_if_full() after each line.
  std::string& buffer() { return buffer_; }
  Status flush_if_full() { return buffer_.size() >= kBufferBytes ? flush() : Status::ok(); }
  // Writes the pending bytes now. When the file is written in place, the bytes wait until a
  // full buffer has gathered: an export that fails before then leaves the file untouched.
  Status flush();

  // Writes the pending bytes and puts the result at the target: renames the temporary file
  // over it, or ends the file written in place at its new length. After a failure the
  // temporary file is still removed by the destructor.
  Status commit();

  // `cause` as the user is told it: once a file written in place holds some of this export's
  // bytes it is neither as it was nor complete, and the message says so, whatever stopped the
  // export (a failing write, or a row that cannot be written).
  Status failure(const Status& cause) const;

  // The temporary file's path; empty when the file is written in place.
  const std::string& temporary_path() const { return temp_path_; }
  bool writes_in_place() const { return in_place_; }

 private:
  // Writes `bytes` through fd_, counting them in written_.
  Status write_all(std::string_view bytes);
  Status write_error(std::string_view action) const;
  // Copies the finished temporary file into the open target: the rename was refused.
  Status copy_into_target();
  // Ends the file written in place at the bytes written and closes it.
  Status finish_in_place();
  void discard() noexcept;

  FileDescriptor fd_;         // where the rows go: the temporary file, or the target in place
  FileDescriptor target_fd_;  // the existing target, open for writing; closed when there was none
  std::string target_;        // the name the caller gave, for every message
  std::string resolved_;      // the file that name leads to through symbolic links
  std::string temp_path_;
  std::string buffer_;
  std::uint64_t written_ = 0;  // bytes written through fd_
  bool in_place_ = false;
  bool committed_ = false;
};

}  // namespace gridlark
