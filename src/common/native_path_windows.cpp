// The Windows side of native_path.h: UTF-8 texts become UTF-16 paths for the wide calls of the
// C runtime and the system.
#include "common/native_path.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace gridlark {
namespace {

// The UTF-16 form of `utf8`; false when it is not UTF-8 (the path then names no file).
bool to_wide(std::string_view utf8, std::wstring& out, DWORD flags = MB_ERR_INVALID_CHARS) {
  out.clear();
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
  if (length <= 0) return false;
  out.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, out.data(), length) == length;
}

// The errno of what the system answered, for the messages that the callers build.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return EINVAL;
    default:
      return EIO;
  }
}

}  // namespace

std::filesystem::path native_path(std::string_view utf8) {
  std::wstring wide;
  if (!to_wide(utf8, wide)) (void)to_wide(utf8, wide, 0);
  return std::filesystem::path(std::move(wide));
}

std::string utf8_path(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

int native_open(const std::string& path, int flags, int mode) {
  std::wstring wide;
  if (!to_wide(path, wide)) {
    errno = ENOENT;
    return -1;
  }
  // The runtime knows only the owner's read and write permission of a new file.
  return ::_wopen(wide.c_str(), flags | _O_BINARY, mode & (_S_IREAD | _S_IWRITE));
}

int native_stat(const std::string& path, FileStatus& out) {
  std::wstring wide;
  if (!to_wide(path, wide)) {
    errno = ENOENT;
    return -1;
  }
  return ::_wstat64(wide.c_str(), &out);
}

int native_fstat(int fd, FileStatus& out) { return ::_fstat64(fd, &out); }

int native_unlink(const std::string& path) {
  std::wstring wide;
  if (!to_wide(path, wide)) {
    errno = ENOENT;
    return -1;
  }
  return ::_wunlink(wide.c_str());
}

// The end of the file is set through its system handle: the C runtime's _chsize_s writes zeros
// to lengthen a file where the system leaves a hole, and the file position stays where it was.
int native_truncate(int fd, std::uint64_t size) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  LARGE_INTEGER here{};
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT) ||
      !SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    errno = errno_of(GetLastError());
    return -1;
  }
  (void)SetFilePointerEx(handle, here, nullptr, FILE_BEGIN);
  return 0;
}

int native_replace(const std::string& from, const std::string& to, FileDescriptor& held) {
  std::wstring wide_from;
  std::wstring wide_to;
  if (!to_wide(from, wide_from) || !to_wide(to, wide_to)) {
    errno = ENOENT;
    return -1;
  }
  held.reset();
  if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  const int error = errno_of(GetLastError());
  if (error == EACCES) held.reset(::_wopen(wide_to.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT));
  errno = error;
  return -1;
}

}  // namespace gridlark
