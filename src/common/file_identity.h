// Tells files apart as the system does, by the file a path or an open descriptor leads to, so
// that two spellings of one file (a symbolic or a hard link, "..", a relative path) are found
// to be one. This is the one place that asks the system: on POSIX systems a file is its device
// and inode number, on Windows its volume serial number and file index.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace gridlark {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The file `path` leads to, symbolic links followed; nullopt when nothing is there (or the
// system does not say).
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The file an open descriptor reads or writes; nullopt when the system does not say.
std::optional<FileIdentity> descriptor_identity(int fd);

// Where the symbolic links at the end of `path` lead: `path` itself when it is no link, and
// the place a link points to even when nothing is there yet (writing through the link would
// make the file there).
std::filesystem::path link_target(const std::filesystem::path& path);

// Whether `a` and `b` name one place: the same file when something is at either, otherwise
// the same name in the same folder (where writing either would make one and the same file).
bool same_place(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace gridlark
