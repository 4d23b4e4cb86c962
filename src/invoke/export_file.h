// The file side of the CSV export: a buffered writer on a temporary file in the target's
// folder that replaces the target only when everything was written, so a failed export leaves
// whatever was at the target untouched and no partial file behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/status.h"

namespace gridlark {

class ExportFile {
 public:
  // Bytes gathered before one write call: large enough that the system call cost vanishes
  // against encoding, small enough that memory stays flat whatever the row count.
  static constexpr std::size_t kBufferBytes = 1 << 20;

  // Creates the temporary file next to `target` (same folder, so the final rename stays on
  // one file system). On failure answers "cannot create file <target>: <reason>".
  static Status create(const std::string& target, ExportFile& out);

  ExportFile() = default;
  ExportFile(ExportFile&& other) noexcept;
  ExportFile& operator=(ExportFile&& other) noexcept;
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  // Closes and removes the temporary file unless commit() succeeded.
  ~ExportFile();

  // The pending bytes; callers append to it and call flush_if_full() after each line.
  std::string& buffer() { return buffer_; }
  Status flush_if_full() { return buffer_.size() >= kBufferBytes ? flush() : Status::ok(); }
  // Writes the pending bytes now.
  Status flush();

  // Writes the pending bytes, closes the file and renames it over the target. After a failure
  // the temporary file is still removed by the destructor.
  Status commit();

  const std::string& temporary_path() const { return temp_path_; }

 private:
  Status write_error(std::string_view action) const;
  void discard() noexcept;

  int fd_ = -1;
  std::string target_;
  std::string temp_path_;
  std::string buffer_;
  bool committed_ = false;
};

}  // namespace gridlark
