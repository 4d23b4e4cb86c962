// The descriptor owner closes what it holds exactly once, also after a move, and the error
// text of a system error is the system's own.
#include "common/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/native_path.h"
#include "common/system_error_text.h"

namespace gridlark {
namespace {

bool is_open_fd(int fd) {
  FileStatus info;
  return native_fstat(fd, info) == 0;
}

TEST(FileDescriptor, ClosesWhatItHoldsOnceAcrossMovesAndResets) {
  const std::string path = testing::TempDir() + "file_descriptor_test.txt";
  int raw = native_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor first(raw);
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(
        first.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is the subject
    EXPECT_TRUE(is_open_fd(raw));
    FileDescriptor third;
    third = std::move(second);
    EXPECT_EQ(third.get(), raw);
  }
  EXPECT_FALSE(is_open_fd(raw));

  raw = native_open(path, O_RDONLY);
  ASSERT_GE(raw, 0);
  FileDescriptor held(raw);
  EXPECT_EQ(held.close(), 0);
  EXPECT_FALSE(held.is_open());
  EXPECT_FALSE(is_open_fd(raw));
  EXPECT_EQ(held.close(), 0);  // a second close closes nothing, not another file's number
  native_unlink(path);
}

TEST(SystemErrorText, IsTheSystemsTextForKnownNumbersAndNamesUnknownOnes) {
  EXPECT_EQ(system_error_text(ENOENT), std::string(std::strerror(ENOENT)));
  EXPECT_FALSE(system_error_text(123456).empty());
}

}  // namespace
}  // namespace gridlark
