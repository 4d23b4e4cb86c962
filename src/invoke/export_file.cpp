#include "invoke/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace gridlark {
namespace {

std::string reason(int error) { return std::strerror(error); }

// A name that no other export (of this or another process) picks at the same moment: the
// process id, a per-process counter and the clock; O_EXCL catches the rest.
std::string temporary_name(const std::string& target) {
  static std::atomic<unsigned long> counter{0};
  const std::filesystem::path path(target);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%llx.tmp", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(ticks));
  // The target's own name may already be as long as a name can be; a prefix of it suffices
  // to tell whose temporary file this is.
  constexpr std::size_t kNamePrefix = 120;
  const std::string name = path.filename().string().substr(0, kNamePrefix);
  return (folder / ("." + name + suffix)).string();
}

}  // namespace

Status ExportFile::create(const std::string& target, ExportFile& out) {
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string temp = temporary_name(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Status::error("cannot create file " + target + ": " + reason(errno));
    }
    // Replacing a file keeps its permissions, as writing over it in place would.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      (void)::fchmod(fd, existing.st_mode & 07777);
    }
    out.discard();
    out.fd_ = fd;
    out.target_ = target;
    out.temp_path_ = std::move(temp);
    out.buffer_.clear();
    out.buffer_.reserve(kBufferBytes + kBufferBytes / 4);
    out.committed_ = false;
    return Status::ok();
  }
  return Status::error("cannot create file " + target + ": " + reason(EEXIST));
}

ExportFile::ExportFile(ExportFile&& other) noexcept { *this = std::move(other); }

ExportFile& ExportFile::operator=(ExportFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    target_ = std::move(other.target_);
    temp_path_ = std::exchange(other.temp_path_, {});
    buffer_ = std::move(other.buffer_);
    committed_ = std::exchange(other.committed_, false);
  }
  return *this;
}

ExportFile::~ExportFile() { discard(); }

void ExportFile::discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  committed_ = false;
}

Status ExportFile::write_error(std::string_view action) const {
  return Status::error("cannot " + std::string(action) + " file " + target_ + ": " + reason(errno));
}

Status ExportFile::flush() {
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_error("write");
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
  return Status::ok();
}

Status ExportFile::commit() {
  if (Status flushed = flush(); !flushed) return flushed;
  // Closing first: a write error that only the close reports (a network file system) must
  // still stop the rename.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return write_error("write");
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0) return write_error("replace");
  committed_ = true;
  return Status::ok();
}

}  // namespace gridlark
