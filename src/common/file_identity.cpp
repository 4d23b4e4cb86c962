/*
 * Finds the file that a path or an open descriptor leads to by asking the system, with one branch
 * per platform that turns its answer into a FileIdentity, and decides whether two paths name one
 * place. link_target walks symbolic links itself, up to kMaxLinks hops. This lets same_place
 * compare paths by the file at their link targets or, when nothing is at either target, by name
 * and folder.
 */
#include "common/file_identity.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <system_error>

namespace gridlark {
namespace {

#ifdef _WIN32

std::optional<FileIdentity> handle_identity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  // The 64-bit index puts the high word of the file index above the low word.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

#else

FileIdentity stat_identity(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

#endif

// How many links are followed before the path counts as a loop, as the system itself does.
constexpr int kMaxLinks = 40;

std::filesystem::path folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
#ifdef _WIN32
  // Asking for no access opens even a file that another program holds; the backup semantics
  // let a folder be opened as well.
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = handle_identity(handle);
  // The handle is closed on every path once the identity has been read from it.
  CloseHandle(handle);
  return identity;
#else
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stat_identity(info);
#endif
}

std::optional<FileIdentity> descriptor_identity(int fd) {
#ifdef _WIN32
  return handle_identity(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
#else
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return stat_identity(info);
#endif
}

std::filesystem::path link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  // After kMaxLinks hops the last place reached is answered, with no error.
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) return at;
    const std::filesystem::path link = std::filesystem::read_symlink(at, error);
    // An unreadable link ends the walk at the place reached so far.
    if (error) return at;
    // A relative target is resolved against the link's own folder, not the working directory: a
    // link "a" pointing to "b" becomes "./b".
    at = link.is_absolute() ? link : folder_of(at) / link;
  }
  return at;
}

bool same_place(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::filesystem::path to_a = link_target(a);
  const std::filesystem::path to_b = link_target(b);
  const auto file_a = file_identity(to_a);
  const auto file_b = file_identity(to_b);
  // When something is at either place, both must exist and be the same file; if only one exists
  // the answer is false.
  if (file_a || file_b) return file_a == file_b;
  // A name ending in a separator has an empty filename and never matches.
  if (to_a.filename().empty() || to_a.filename() != to_b.filename()) return false;
  const auto folder_a = file_identity(folder_of(to_a));
  return folder_a && folder_a == file_identity(folder_of(to_b));
}

}  // namespace gridlark
