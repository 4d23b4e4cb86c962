// The one seam between the UTF-8 texts that the interface sends as file paths and the files of
// the operating system. On Linux a path is its bytes and the text is used as it is; on Windows
// the text must become a wide path, since a narrow one would be read in the ANSI code page and
// name another file (or none) for any character outside it. Every file call of the core on a
// path goes through here.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/file_descriptor.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace gridlark {

#ifdef _WIN32
using FileStatus = struct _stat64;
#else
using FileStatus = struct stat;
#endif

// native_path(utf8): the operating system's path for the UTF-8 text `utf8`. On Windows a text
// that is not UTF-8 gives a path with U+FFFD in place of its bad bytes, a file the user never
// named.
// utf8_path(path): the UTF-8 text of a path, the inverse of native_path.
//
// The file calls, by the UTF-8 text of a path, answer as the POSIX calls do (-1 and errno on
// failure). On Windows they are the wide calls with 64-bit sizes, and every file is opened in
// binary mode: text mode would write LF as CR LF, and read CR LF as LF and a 0x1A byte as the
// end of the file.
//
// native_replace(from, to, held): puts the file `from` at the name `to`, replacing the file
// there. `held` holds a descriptor of the file at `to`, or none. Windows replaces no file that
// is open, so there it is closed first; when the replacement is refused it is opened again for
// writing (none if that fails), so that the caller can write the file in place as before.
//
// kOpenExistingFlags: what native_open adds to open a file that is already there without
// following a link put at its name after it was looked at and without waiting (a FIFO without
// a reader would block the open). Windows has neither kind of file: nothing to add.
//
// native_is_symlink(path): whether `path` itself is a symbolic link. The core follows links
// only on POSIX systems; on Windows every path counts as the file it names.
//
// native_keep_attributes(fd, old): gives the file of `fd` the owner, group and permissions of
// `old`, as far as the system lets this process (a replacement file keeps those of the file it
// replaces). Windows keeps neither POSIX owners nor permission bits: nothing to carry over.
#ifdef _WIN32
std::filesystem::path native_path(std::string_view utf8);
std::string utf8_path(const std::filesystem::path& path);
int native_open(const std::string& path, int flags, int mode = 0);
int native_stat(const std::string& path, FileStatus& out);
int native_fstat(int fd, FileStatus& out);
int native_unlink(const std::string& path);
int native_truncate(int fd, std::uint64_t size);
int native_replace(const std::string& from, const std::string& to, FileDescriptor& held);
inline constexpr int kOpenExistingFlags = 0;
inline bool native_is_symlink(const std::filesystem::path&) { return false; }
inline void native_keep_attributes(int, const FileStatus&) {}
#else
inline std::filesystem::path native_path(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}
inline std::string utf8_path(const std::filesystem::path& path) { return path.string(); }
inline int native_open(const std::string& path, int flags, int mode = 0) {
  return ::open(path.c_str(), flags, mode);
}
inline int native_stat(const std::string& path, FileStatus& out) {
  return ::stat(path.c_str(), &out);
}
inline int native_fstat(int fd, FileStatus& out) { return ::fstat(fd, &out); }
inline int native_unlink(const std::string& path) { return ::unlink(path.c_str()); }
inline int native_truncate(int fd, std::uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size));
}
inline int native_replace(const std::string& from, const std::string& to, FileDescriptor&) {
  return std::rename(from.c_str(), to.c_str());
}
inline constexpr int kOpenExistingFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
inline bool native_is_symlink(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
// Only a privileged process may hand a file to another owner, and only a member may hand it to
// a group, so each is tried on its own and a refusal keeps this process's own; the permissions
// come last because a change of owner clears the set-user-id and set-group-id bits.
inline void native_keep_attributes(int fd, const FileStatus& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  (void)::fchmod(fd, old.st_mode & 07777);
}
#endif

}  // namespace gridlark
