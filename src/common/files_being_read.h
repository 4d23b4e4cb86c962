// The files that running imports of this program are reading. An export must not replace such
// a file under its reader: the user's file would keep only the rows read so far.
#pragma once

#include <optional>

#include "common/file_identity.h"

namespace gridlark {

// Marks one file as being read for as long as it lives (nothing, when the file's identity is
// unknown).
class FileBeingRead {
 public:
  explicit FileBeingRead(std::optional<FileIdentity> file);
  ~FileBeingRead();
  FileBeingRead(const FileBeingRead&) = delete;
  FileBeingRead& operator=(const FileBeingRead&) = delete;

 private:
  std::optional<FileIdentity> file_;
};

// Whether some running import reads `file` now.
bool is_being_read(const FileIdentity& file);

}  // namespace gridlark
