#include "invoke/export/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/native_path.h"
#include "common/system_error_text.h"

namespace gridlark {
namespace {

// Called on the export worker while other threads run, so never through std::strerror.
std::string reason(int error) { return system_error_text(error); }

// How many links are followed before the target counts as a loop, as the system itself does.
constexpr int kMaxLinks = 40;

// The file that `target` names through the symbolic links at its end (the folders on the way
// are followed by the system anyway). A link that points nowhere gives the path it points to:
// the new file is made there, as writing through the link would do.
Result<std::string> resolve_links(const std::string& target) {
  std::filesystem::path path = native_path(target);
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    if (!native_is_symlink(path)) return utf8_path(path);
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) return Status::error("cannot write file " + target + ": " + reason(error.value()));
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

// Opens the existing regular file `path` for writing, without emptying it. A target that is
// not a regular file is refused before it is opened (opening a device may already act) and
// again on the descriptor, in case the name changed in between.
// Opening it neither follows a link put at the name after it was resolved nor waits.
Result<FileDescriptor> open_existing(const std::string& path, const std::string& target,
                                     const FileStatus& seen) {
  const auto not_regular = [&] {
    return Status::error("cannot write file " + target + ": not a regular file");
  };
  if (!S_ISREG(seen.st_mode)) return not_regular();
  FileDescriptor fd(native_open(path, O_WRONLY | O_CLOEXEC | kOpenExistingFlags));
  if (!fd.is_open()) {
    if (errno == ELOOP) return not_regular();  // a link put there after it was resolved
    return Status::error("cannot write file " + target + ": " + reason(errno));
  }
  FileStatus opened{};
  if (native_fstat(fd.get(), opened) != 0) {
    return Status::error("cannot write file " + target + ": " + reason(errno));
  }
  if (!S_ISREG(opened.st_mode)) return not_regular();
  return fd;
}

}  // namespace

Result<ExportFile> ExportFile::create(const std::string& target) {
  Result<std::string> resolved = resolve_links(target);
  if (!resolved) return resolved.status();

  FileDescriptor existing;
  FileStatus old{};
  const bool exists = native_stat(*resolved, old) == 0;
  if (exists) {
    Result<FileDescriptor> opened = open_existing(*resolved, target, old);
    if (!opened) return opened.status();
    existing = std::move(opened).value();
  }

  ExportFile out;
  out.target_ = target;
  out.resolved_ = std::move(resolved).value();
  out.buffer_.reserve(kBufferBytes + kBufferBytes / 4);

  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temp = temporary_name(out.resolved_);
    FileDescriptor fd(native_open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.is_open()) {
      if (errno == EEXIST) continue;
      const int error = errno;
      if ((error == EACCES || error == EPERM) && existing.is_open()) {
        // The folder takes no new file, but the file itself may be written.
        out.fd_ = std::move(existing);
        out.in_place_ = true;
        return out;
      }
      return Status::error("cannot create file " + target + ": " + reason(error));
    }
    if (exists) native_keep_attributes(fd.get(), old);
    out.fd_ = std::move(fd);
    out.target_fd_ = std::move(existing);
    out.temp_path_ = std::move(temp);
    return out;
  }
  return Status::error("cannot create file " + target + ": " + reason(EEXIST));
}

ExportFile::ExportFile(ExportFile&& other) noexcept { *this = std::move(other); }

ExportFile& ExportFile::operator=(ExportFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::move(other.fd_);
    target_fd_ = std::move(other.target_fd_);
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
  fd_.reset();
  target_fd_.reset();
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
    const ssize_t written = ::write(fd_.get(), data, left);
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
  FileDescriptor source(native_open(temp_path_, O_RDONLY | O_CLOEXEC));
  if (!source.is_open()) return write_error("replace");
  // From here on the target itself is written, as when the folder takes no temporary file.
  fd_ = std::move(target_fd_);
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
  if (native_truncate(fd_.get(), written_) != 0) return write_error("write");
  if (fd_.close() != 0) return write_error("write");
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
  if (fd_.close() != 0) return write_error("write");
  if (native_replace(temp_path_, resolved_, target_fd_) != 0) {
    // A folder that lets this process make files but not replace this one (a shared folder
    // whose files only their owners may replace): the finished rows go into the file itself.
    if ((errno != EACCES && errno != EPERM) || !target_fd_.is_open()) return write_error("replace");
    const Status copied = copy_into_target();
    native_unlink(temp_path_);
    temp_path_.clear();
    return copied;
  }
  committed_ = true;
  return Status::ok();
}

}  // namespace gridlark
