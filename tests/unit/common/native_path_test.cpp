// The file calls of the core by UTF-8 path: names outside ASCII reach the file system as they
// are, bytes are written and read unchanged, and sizes past 4 GiB are neither cut nor negative.
#include "common/native_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::FileStatus;
using gridlark::native_fstat;
using gridlark::native_open;
using gridlark::native_path;
using gridlark::native_replace;
using gridlark::native_stat;
using gridlark::native_truncate;
using gridlark::utf8_path;
using gridlark::test::folder_entries;
using gridlark::test::read_file;
using gridlark::test::TempDir;

// Writes `bytes` through the seam's own open; answers false on any failure.
bool write_through_open(const std::string& path, const std::string& bytes) {
  const int fd = native_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const auto written = ::write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
  const bool closed = ::close(fd) == 0;
  return closed && written >= 0 && static_cast<std::size_t>(written) == bytes.size();
}

std::string read_through_open(const std::string& path) {
  const int fd = native_open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<cannot open>";
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const auto got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

TEST(NativePath, NamesOutsideAsciiRoundTripAndNameTheFile) {
  TempDir dir;
  for (const std::string name : {"日本語.csv", "書き出し.csv", "Ünïcode ✓.csv", "𠮷野家.csv"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.path() + "/" + name;
    EXPECT_EQ(utf8_path(native_path(path)), path);
    ASSERT_TRUE(write_through_open(path, "x"));
    FileStatus info{};
    EXPECT_EQ(native_stat(path, info), 0);
    EXPECT_EQ(info.st_size, 1);
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{name});
    EXPECT_EQ(gridlark::native_unlink(path), 0);
  }
}

// CR, LF, CR LF, CR CR LF and 0x1A are bytes like any other: nothing is added, merged or taken
// for the end of the file.
TEST(NativePath, FilesHoldTheirBytesUnchanged) {
  TempDir dir;
  const std::string path = dir.path() + "/bytes.csv";
  const std::string bytes = std::string("a\nb\r\nc\r\r\nd\x1a") + "e\rf" + std::string(1, '\0');
  ASSERT_TRUE(write_through_open(path, bytes));
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(read_through_open(path), bytes);
}

// A sparse file of 5 GiB: its size is told whole, and it is cut back to a few bytes.
TEST(NativePath, SizesPastFourGibibytes) {
  TempDir dir;
  const std::string path = dir.path() + "/large.bin";
  ASSERT_TRUE(write_through_open(path, "head"));
  constexpr std::uint64_t kLarge = std::uint64_t{5} << 30;
  const int fd = native_open(path, O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(native_truncate(fd, kLarge), 0) << std::strerror(errno);
  FileStatus info{};
  ASSERT_EQ(native_fstat(fd, info), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), kLarge);
  ASSERT_EQ(native_stat(path, info), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), kLarge);
  ASSERT_EQ(native_truncate(fd, 3), 0);
  ASSERT_EQ(::close(fd), 0);
  EXPECT_EQ(read_file(path), "hea");
}

// The file at the name is replaced even while this process holds it open.
TEST(NativePath, ReplaceTakesTheNameOfAnOpenFile) {
  TempDir dir;
  const std::string target = dir.path() + "/出力.csv";
  const std::string source = dir.path() + "/.出力.csv.tmp";
  ASSERT_TRUE(write_through_open(target, "old content, longer than the new"));
  ASSERT_TRUE(write_through_open(source, "new"));
  gridlark::FileDescriptor held(native_open(target, O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(held.is_open());
  EXPECT_EQ(native_replace(source, target, held), 0) << std::strerror(errno);
  held.reset();
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"出力.csv"});
}

}  // namespace
