#include "invoke/export/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/native_path.h"

namespace gridlark {
namespace {

// Opening an existing target must neither follow a link that appeared after it was resolved
// nor wait (a FIFO without a reader would block the open); both only exist on POSIX systems.
#ifdef O_NONBLOCK
constexpr int kOpenExisting = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
#else
constexpr int kOpenExisting = 0;
#endif

std::string reason(int error) { return std::strerror(error); }

// How many links are followed before the target counts as a loop, as the system itself does.
constexpr int kMaxLinks = 40;

// The file that `target` names through the symbolic links at its end (the folders on the way
// are followed by the system anyway). A link that points nowhere gives the path it points to:
// the new file is made there, as writing through the link would do.
Status resolve_links(const std::string& target, std::string& out) {
  std::filesystem::path path = native_path(target);
  for (int hops = 0; hops < kMaxLinks; ++hops) {
#ifndef _WIN32
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      out = path.string();
      return Status::ok();
    }
#else
    out = utf8_path(path);
    return Status::ok();
#endif
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) return Status::error("cannot write file " + target + ": " + error.message());
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return Status::error("cannot write file " + target + ": " + reason(ELOOP));
}

// A name that no other export (of this or another process) picks at the same moment: the
// process id, a per-process counter and the clock; O_EXCL catches the rest.
std::string temporary_name(const std::string& file) {
  static std::atomic<unsigned long> counter{0};
  const std::filesystem::path path = native_path(file);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%llx.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(ticks));
  // The file's own name may already be as long as a name can be; a prefix of it suffices to
  // tell whose temporary file this is.
  constexpr std::size_t kNamePrefix = 120;
  const std::string name = utf8_path(path.filename()).substr(0, kNamePrefix);
  return utf8_path(folder / native_path("." + name + suffix));
}

// A descriptor that closes itself unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opens the existing regular file `path` for writing, without emptying it. A target that is
// not a regular file is refused before it is opened (opening a device may already act) and
// again on the descriptor, in case the name changed in between.
Status open_existing(const std::string& path, const std::string& target, const FileStatus& seen,
                     Descriptor& out) {
  const auto not_regular = [&] {
    return Status::error("cannot write file " + target + ": not a regular file");
  };
  if (!S_ISREG(seen.st_mode)) return not_regular();
  Descriptor fd(native_open(path, O_WRONLY | O_CLOEXEC | kOpenExisting));
  if (fd.get() < 0) {
    if (errno == ELOOP) return not_regular();  // a link put there after it was resolved
    return Status::error("cannot write file " + target + ": " + reason(errno));
  }
  FileStatus opened{};
  if (native_fstat(fd.get(), opened) != 0) {
    return Status::error("cannot write file " + target + ": " + reason(errno));
  }
  if (!S_ISREG(opened.st_mode)) return not_regular();
  out.reset(fd.release());
  return Status::ok();
}

// Gives the replacement the old file's owner, group and permissions. Only a privileged
// process may hand a file to another owner, and only a member may hand it to a group, so
// each is tried on its own and a refusal keeps this process's own; the permissions come last
// because a change of owner clears the set-user-id and set-group-id bits.
void keep_attributes(int fd, const FileStatus& old) {
#ifndef _WIN32
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
#endif
  (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

Status ExportFile::create(const std::string& target, ExportFile& out) {
  std::string resolved;
  if (Status followed = resolve_links(target, resolved); !followed) return followed;

  Descriptor existing;
  FileStatus old{};
  const bool exists = native_stat(resolved, old) == 0;
  if (exists) {
    if (Status opened = open_existing(resolved, target, old, existing); !opened) return opened;
  }

  out.discard();
  out.target_ = target;
  out.resolved_ = resolved;
  out.buffer_.clear();
  out.buffer_.reserve(kBufferBytes + kBufferBytes / 4);
  out.written_ = 0;
  out.committed_ = false;
  out.in_place_ = false;

  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temp = temporary_name(resolved);
    const int fd = native_open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int error = errno;
      if ((error == EACCES || error == EPERM) && existing.get() >= 0) {
        // The folder takes no new file, but the file itself may be written.
        out.fd_ = existing.release();
        out.in_place_ = true;
        return Status::ok();
      }
      return Status::error("cannot create file " + target + ": " + reason(error));
    }
    if (exists) keep_attributes(fd, old);
    out.fd_ = fd;
    out.target_fd_ = existing.release();
    out.temp_path_ = std::move(temp);
    return Status::ok();
  }
  return Status::error("cannot create file " + target + ": " + reason(EEXIST));
}

ExportFile::ExportFile(ExportFile&& other) noexcept { *this = std::move(other); }

ExportFile& ExportFile::operator=(ExportFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    target_fd_ = std::exchange(other.target_fd_, -1);
    target_ = std::move(other.target_);
    resolved_ = std::move(other.resolved_);
    temp_path_ = std::exchange(other.temp_path_, {});
    buffer_ = std::move(other.buffer_);
    written_ = std::exchange(other.written_, 0);
    in_place_ = std::exchange(other.in_place_, false);
    committed_ = std::exchange(other.committed_, false);
  }
  return *this;
}

ExportFile::~ExportFile() { discard(); }

void ExportFile::discard() noexcept {
  for (int* fd : {&fd_, &target_fd_}) {
    if (*fd >= 0) ::close(std::exchange(*fd, -1));
  }
  if (!committed_ && !temp_path_.empty()) native_unlink(temp_path_);
  temp_path_.clear();
  committed_ = false;
  in_place_ = false;
  written_ = 0;
}

Status ExportFile::write_error(std::string_view action) const {
  return Status::error("cannot " + std::string(action) + " file " + target_ + ": " + reason(errno));
}

Status ExportFile::failure(const Status& cause) const {
  if (!in_place_ || written_ == 0) return cause;
  return Status::error(cause.message() + " (the file was written in part)");
}

Status ExportFile::write_all(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_error("write");
    }
    data += written;
    left -= static_cast<std::size_t>(written);
    written_ += static_cast<std::uint64_t>(written);
  }
  return Status::ok();
}

Status ExportFile::flush() {
  if (in_place_ && buffer_.size() < kBufferBytes) return Status::ok();
  if (Status written = write_all(buffer_); !written) return written;
  buffer_.clear();
  return Status::ok();
}

Status ExportFile::copy_into_target() {
  Descriptor source(native_open(temp_path_, O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) return write_error("replace");
  // From here on the target itself is written, as when the folder takes no temporary file.
  fd_ = std::exchange(target_fd_, -1);
  in_place_ = true;
  written_ = 0;
  buffer_.resize(kBufferBytes);
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer_.data(), buffer_.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return write_error("replace");
    }
    if (got == 0) break;
    const std::string_view chunk(buffer_.data(), static_cast<std::size_t>(got));
    if (Status written = write_all(chunk); !written) return written;
  }
  buffer_.clear();
  return finish_in_place();
}

Status ExportFile::finish_in_place() {
  // The old content may have been longer than the new.
  if (native_truncate(fd_, written_) != 0) return write_error("write");
  if (::close(std::exchange(fd_, -1)) != 0) return write_error("write");
  committed_ = true;
  return Status::ok();
}

Status ExportFile::commit() {
  if (in_place_) {
    if (Status written = write_all(buffer_); !written) return written;
    buffer_.clear();
    return finish_in_place();
  }
  if (Status flushed = flush(); !flushed) return flushed;
  // Closing first: a write error that only the close reports (a network file system) must
  // still stop the rename.
  if (::close(std::exchange(fd_, -1)) != 0) return write_error("write");
  if (native_replace(temp_path_, resolved_, target_fd_) != 0) {
    // A folder that lets this process make files but not replace this one (a shared folder
    // whose files only their owners may replace): the finished rows go into the file itself.
    if ((errno != EACCES && errno != EPERM) || target_fd_ < 0) return write_error("replace");
    const Status copied = copy_into_target();
    native_unlink(temp_path_);
    temp_path_.clear();
    return copied;
  }
  committed_ = true;
  return Status::ok();
}

}  // namespace gridlark
