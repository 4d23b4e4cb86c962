// The one owner of an operating-system file descriptor: move-only, closed when it goes, so
// that no path of a command or worker can leave a file open (on Windows too, where the C
// runtime's descriptors of native_open are closed the same way).
#pragma once

#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace gridlark {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~FileDescriptor() { reset(); }

  bool is_open() const noexcept { return fd_ >= 0; }
  int get() const noexcept { return fd_; }
  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the held descriptor (its error is lost: callers that must know whether the last
  // writes reached the file call close() instead) and holds `fd`.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) close_fd(fd_);
    fd_ = fd;
  }
  // Closes the descriptor and answers as the system's close does (0, or -1 with errno set).
  int close() noexcept {
    if (fd_ < 0) return 0;
    return close_fd(std::exchange(fd_, -1));
  }

 private:
  static int close_fd(int fd) noexcept {
#ifdef _WIN32
    return ::_close(fd);
#else
    return ::close(fd);
#endif
  }
  int fd_ = -1;
};

}  // namespace gridlark
