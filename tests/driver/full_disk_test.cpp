// The working database on a disk that fills, through the real driver: a small file system of
// its own (a tmpfs mounted for the test) holds the working file, and a filler takes the rest
// of its room. An edit that does not fit is refused whole and leaves no transaction open, so
// that once room is freed the next edits are committed and found in the file after the end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_queries.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

#ifdef __linux__
// A tmpfs of `size` mounted on a new folder, unmounted at the end.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    std::filesystem::create_directory(path_);
    const std::string options = "size=" + size;
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_not_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return path_; }

  // Writes a filler file until the disk is full.
  void fill() const {
    std::FILE* f = std::fopen((path_ + "/filler").c_str(), "wb");
    if (f == nullptr) return;
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  void free_room() const { std::filesystem::remove(path_ + "/filler"); }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_not_;
};
#endif

TEST(FullDisk, AnEditThatDoesNotFitLeavesNoTransactionOpen) {
#ifndef __linux__
  GTEST_SKIP() << "mounting a small file system for the test is done on Linux only";
#else
  TempDir dir;
  SmallDisk disk(dir.path() + "/disk", "2m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const std::string base = disk.path() + "/work.sqlite";
  DriverProcess d;
  console(d,
          "CREATE TABLE sheet (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
          "INTEGER DEFAULT NULL, col_1 TEXT)");
  console(d,
          "INSERT INTO sheet (ordinal, col_1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
          "i + 1 FROM n WHERE i < 300) SELECT i, 'row ' || i FROM n");
  ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", base}}), nullptr);
  const std::string rows = "SELECT count(*) || ':' || group_concat(col_1, ',') FROM sheet";
  const std::string before = scalar(d, rows);
  disk.fill();

  // About a megabyte of changed rows, which the full disk cannot take when they are committed.
  const std::string refused =
      d.err("invoke_update",
            {{"table", "sheet"},
             {"list", {"UPDATE sheet SET col_1 = printf('%.*c', 4000, 'y') WHERE id <= 250"}}});
  EXPECT_NE(refused.find("database or disk is full"), std::string::npos) << refused;
  EXPECT_EQ(scalar(d, rows), before);
  // No transaction is left open: the console may begin one, and the other commands that
  // need none work.
  EXPECT_EQ(console(d, "BEGIN"), json::array());
  EXPECT_EQ(console(d, "ROLLBACK"), json::array());

  disk.free_room();
  ASSERT_EQ(d.ok("invoke_update",
                 {{"table", "sheet"}, {"list", {"UPDATE sheet SET col_1 = 'later' WHERE id = 1"}}}),
            nullptr);
  EXPECT_EQ(console(d, "INSERT INTO sheet (ordinal, col_1) VALUES (301, 'added')"), json::array());
  EXPECT_EQ(d.finish(), 0);

  // After the end the file holds every edit that was answered ok, and none of the refused one.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(base.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::string found;
  sqlite3_exec(
      raw,
      "SELECT (SELECT col_1 FROM sheet WHERE id = 1) || ':' || (SELECT count(*) FROM sheet) || "
      "':' || (SELECT count(*) FROM sheet WHERE col_1 LIKE 'yyy%')",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "NULL";
        return 0;
      },
      &found, nullptr);
  sqlite3_close(raw);
  EXPECT_EQ(found, "later:301:0");
#endif
}

}  // namespace
