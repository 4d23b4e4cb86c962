// Faults from outside the program, through the real driver: a disk that fills while the
// working database is a file, a file that disappears while it is read, a folder where a file
// is expected, and files the program may not read or write. Each must end with a clear error
// text or "emit-error", leave the connection free for the next command, and lose nothing that
// was committed before the fault.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/other_user.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::driver_as_nobody;
using gridlark::test::DriverProcess;
using gridlark::test::folder_entries;
#ifndef _WIN32
using gridlark::test::kNobody;
#endif
using gridlark::test::read_file;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

// A sheet made through the console, so the test knows every row: row i holds "kept i".
void make_kept_sheet(DriverProcess& d, const std::string& name, int rows) {
  d.ok("invoke_query_console",
       {{"query", "CREATE TABLE \"" + name +
                      "\" (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
                      "INTEGER DEFAULT NULL, col_1 TEXT)"}});
  d.ok("invoke_query_console",
       {{"query", "INSERT INTO \"" + name +
                      "\" (ordinal, col_1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
                      "+ 1 FROM n WHERE i < " +
                      std::to_string(rows) + ") SELECT i, 'kept ' || i FROM n"}});
}

#ifndef _WIN32
// The fingerprint of a kept sheet: its live rows and a checksum of their texts.
std::string fingerprint(DriverProcess& d, const std::string& name) {
  return scalar(d, "SELECT count(*) || ':' || total(length(col_1)) || ':' || max(col_1) FROM \"" +
                       name + "\" WHERE deleted_at IS NULL");
}

// Starts the driver with a file-size limit: every file it writes stops at `limit` bytes, as on
// a disk that fills. SIGXFSZ is ignored in the child (the ignored disposition survives exec),
// so its writes fail with EFBIG instead of ending it; this process gets its limit back at once.
std::unique_ptr<DriverProcess> driver_with_file_limit(rlim_t limit) {
  rlimit saved{};
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return nullptr;
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = limit;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return nullptr;
  auto driver = std::make_unique<DriverProcess>();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  return driver;
}

// SQLite reports a write that the limit cuts short as a full disk, and one that the limit
// refuses whole as an I/O error; both are clear texts of the database layer.
bool is_full_disk_text(const std::string& text) {
  return text.find("database or disk is full") != std::string::npos ||
         text.find("disk I/O error") != std::string::npos;
}

#endif

TEST(FaultInjection, DiskFillsWhileTheWorkingDatabaseIsAFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit of a process to stand in for a full disk";
#else
  constexpr rlim_t kLimit = 1024 * 1024;
  constexpr int kKeptRows = 2000;
  TempDir dir;
  auto d = driver_with_file_limit(kLimit);
  ASSERT_NE(d, nullptr) << "cannot set a file-size limit";
  make_kept_sheet(*d, "kept", kKeptRows);
  const std::string base = dir.path() + "/work.sqlite";
  ASSERT_EQ(d->ok("invoke_to_file_base", {{"file", base}}), nullptr);
  const std::string kept = fingerprint(*d, "kept");
  ASSERT_EQ(kept.substr(0, 5), "2000:");

  // An import whose rows do not fit: the batches stored before the disk filled stay, the
  // failure is reported, and the sheet is announced as far as it got.
  std::string csv;
  for (int i = 1; i <= 40000; ++i) {
    csv += std::to_string(i) + ",a longer text field of row " + std::to_string(i) + ",2024-02-0" +
           std::to_string(1 + i % 9) + "\n";
  }
  const std::string file = dir.write("big.csv", csv);
  const std::string table = d->ok("invoke_open", {{"file", file}}).get<std::string>();
  const json error = d->wait_event("emit-error");
  EXPECT_EQ(error["table"], table);
  EXPECT_EQ(error["file"], file);
  EXPECT_TRUE(is_full_disk_text(error["message"].get<std::string>())) << error["message"];
  EXPECT_EQ(d->wait_event("emit-open"), table);
  // The lock is free, the connection outside any transaction, and the committed rows stay.
  EXPECT_EQ(scalar(*d, "SELECT 1"), "1");
  EXPECT_EQ(fingerprint(*d, "kept"), kept);
  const json page = d->ok("invoke_select", {{"table", table},
                                            {"columns", {"col_1"}},
                                            {"offset", 0},
                                            {"limit", 1},
                                            {"order", json::object()},
                                            {"filters", json::array()}});
  const auto stored = page["total"].get<long>();
  EXPECT_LT(stored, 40000);
  EXPECT_EQ(stored % 1000, 0) << "a batch was stored in part";
  EXPECT_EQ(scalar(*d, "SELECT count(*) FROM \"" + table + "\" WHERE CAST(col_1 AS INTEGER) = id"),
            std::to_string(stored));

  // A new sheet whose rows do not fit: the worker reports the failure and removes the part it
  // made, and announces nothing.
  const std::string sheet =
      d->ok("invoke_create_sheet", {{"column", 30}, {"record", 20000}}).get<std::string>();
  const json sheet_error = d->wait_event("emit-error");
  EXPECT_EQ(sheet_error["table"], sheet);
  EXPECT_TRUE(is_full_disk_text(sheet_error["message"].get<std::string>()))
      << sheet_error["message"];
  EXPECT_EQ(scalar(*d, "SELECT count(*) FROM sqlite_master WHERE tbl_name = '" + sheet + "'"), "0");
  EXPECT_EQ(fingerprint(*d, "kept"), kept);

  // An export of more than the limit fails on its write; the old target stays and no
  // temporary file is left beside it.
  const std::string target = dir.path() + "/out.csv";
  const std::string old_content = "old content\r\n";
  dir.write("out.csv", old_content);
  const auto before = folder_entries(dir.path());
  json columns = json::array();
  for (int i = 0; i < 60; ++i) columns.push_back("col_1");
  EXPECT_EQ(d->ok("invoke_export", {{"filename", target},
                                    {"table", "kept"},
                                    {"columns", columns},
                                    {"limit", 0},
                                    {"offset", 0},
                                    {"all", true}}),
            nullptr);
  const json export_error = d->wait_event("emit-error");
  d->wait_event("emit-finish");
  EXPECT_EQ(export_error["message"], "cannot write file " + target + ": File too large");
  EXPECT_EQ(read_file(target), old_content);
  EXPECT_EQ(folder_entries(dir.path()), before);
  EXPECT_EQ(fingerprint(*d, "kept"), kept);

  // Back to memory: everything committed comes along. A switch to a file that cannot hold
  // the database is refused and keeps the memory connection with all its tables.
  ASSERT_EQ(d->ok("invoke_to_memory_base"), nullptr);
  EXPECT_EQ(fingerprint(*d, "kept"), kept);
  make_kept_sheet(*d, "grown", 100000);
  const std::string grown = fingerprint(*d, "grown");
  const std::string second = dir.path() + "/second.sqlite";
  const std::string refused = d->err("invoke_to_file_base", {{"file", second}});
  EXPECT_TRUE(is_full_disk_text(refused)) << refused;
  EXPECT_EQ(scalar(*d, "SELECT file FROM pragma_database_list WHERE name = 'main'"), "");
  EXPECT_EQ(fingerprint(*d, "kept"), kept);
  EXPECT_EQ(fingerprint(*d, "grown"), grown);
  EXPECT_EQ(d->finish(), 0);
  for (const json& event : d->events()) {
    EXPECT_FALSE(event["event"] == "emit-open" && event["payload"] == sheet) << event.dump();
  }
#endif
}

// The reader holds the file open: removing its name mid-read changes nothing about what is
// read, so every line is stored and no error is reported. The file is several read chunks
// long, and the parser waits for the inserter once a few batches are queued, so when the
// first batch is stored the reader is still near the start of the file.
TEST(FaultInjection, FileDeletedWhileItIsRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows removes no file that a process holds open";
#else
  TempDir dir;
  constexpr int kLines = 400000;
  std::string lines;
  for (int i = 1; i <= kLines; ++i) lines += std::to_string(i) + ",row of a file that goes\n";
  const std::string file = dir.write("going.csv", lines);
  DriverProcess d;
  const std::string table = d.ok("invoke_open", {{"file", file}}).get<std::string>();
  d.wait_event("emit-first");
  ASSERT_EQ(unlink(file.c_str()), 0);
  EXPECT_EQ(d.wait_event("emit-open"), table);
  EXPECT_EQ(scalar(d, "SELECT count(*) || ':' || CAST(sum(col_1_real) AS INTEGER) FROM \"" + table +
                          "\""),
            "400000:80000200000");
  EXPECT_EQ(scalar(d, "SELECT col_1 FROM \"" + table + "\" WHERE ordinal = 400000"), "400000");
  EXPECT_FALSE(std::filesystem::exists(file)) << "the reader made the removed file again";
  EXPECT_EQ(d.finish(), 0);
  for (const json& event : d.events()) EXPECT_NE(event["event"], "emit-error") << event.dump();
#endif
}

// A file cut short while it is read: the lines read before stay stored, and the end is
// reported as the failure it is instead of an import that looks complete.
TEST(FaultInjection, FileShrinksWhileItIsRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows cuts no file short that another process holds open";
#else
  TempDir dir;
  constexpr int kLines = 400000;
  std::string lines;
  for (int i = 1; i <= kLines; ++i) lines += std::to_string(i) + ",row of a file that shrinks\n";
  const std::string file = dir.write("shrinking.csv", lines);
  DriverProcess d;
  const std::string table = d.ok("invoke_open", {{"file", file}}).get<std::string>();
  d.wait_event("emit-first");
  constexpr off_t kKept = 3 * 1024 * 1024;
  ASSERT_EQ(truncate(file.c_str(), kKept), 0);
  const json error = d.wait_event("emit-error");
  EXPECT_EQ(d.wait_event("emit-open"), table);
  EXPECT_EQ(error["table"], table);
  EXPECT_EQ(error["file"], file);
  const std::string message = error["message"].get<std::string>();
  const std::string stored = scalar(d, "SELECT count(*) FROM \"" + table + "\"");
  EXPECT_EQ(message, "cannot read " + file + ": the file shrank from " +
                         std::to_string(lines.size()) + " bytes to " + std::to_string(kKept) +
                         " bytes while it was read; the rows of its first " + stored +
                         " lines are kept");
  // Whole lines only, each stored as it was.
  EXPECT_LT(std::stol(stored), kLines);
  EXPECT_GT(std::stol(stored), 0);
  EXPECT_EQ(scalar(d, "SELECT count(*) FROM \"" + table +
                          "\" WHERE col_1 = CAST(ordinal AS INTEGER) "
                          "AND col_2 = 'row of a file that shrinks'"),
            stored);
  EXPECT_EQ(d.finish(), 0);
#endif
}

// An export whose target names a folder: the folder and its contents stay as they were.
TEST(FaultInjection, ExportTargetIsAFolder) {
  TempDir dir;
  DriverProcess d;
  make_kept_sheet(d, "kept", 10);
  const std::string folder = dir.path() + "/folder";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  dir.write("folder/inside.txt", "mine");
  EXPECT_EQ(d.ok("invoke_export", {{"filename", folder},
                                   {"table", "kept"},
                                   {"columns", {"col_1"}},
                                   {"limit", 0},
                                   {"offset", 0}}),
            nullptr);
  const json error = d.wait_event("emit-error");
  d.wait_event("emit-finish");
  EXPECT_EQ(error["file"], folder);
  const std::string message = error["message"].get<std::string>();
  EXPECT_EQ(message.rfind("cannot ", 0), 0u) << message;
  EXPECT_NE(message.find(folder), std::string::npos) << message;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"inside.txt"});
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"folder"});
  EXPECT_EQ(scalar(d, "SELECT count(*) FROM kept"), "10");
}

TEST(FaultInjection, FilesWithoutPermission) {
#ifdef _WIN32
  GTEST_SKIP() << "no POSIX owners, permission bits or effective users on Windows";
#else
  TempDir dir;
  // The folder itself is open to the driver; what is inside it is not.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string unreadable = dir.write("secret.csv", "a,b\n1,2\n");
  // Writable but not readable: a reader that took "cannot open" for "missing" and wrote the
  // new-file template over it would destroy the user's data.
  ASSERT_EQ(chown(unreadable.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(unreadable.c_str(), 0200), 0);
  const std::string closed_folder = dir.path() + "/closed";
  ASSERT_EQ(mkdir(closed_folder.c_str(), 0555), 0);
  const std::string closed_base = dir.write("closed.sqlite", "");
  ASSERT_EQ(chmod(closed_base.c_str(), 0400), 0);

  std::string why_not;
  auto d = driver_as_nobody(why_not);
  if (d == nullptr) GTEST_SKIP() << why_not;
  make_kept_sheet(*d, "kept", 50);
  const std::string kept = fingerprint(*d, "kept");

  const std::string table = d->ok("invoke_open", {{"file", unreadable}}).get<std::string>();
  const json error = d->wait_event("emit-error");
  EXPECT_EQ(error["table"], table);
  EXPECT_EQ(error["file"], unreadable);
  EXPECT_NE(error["message"].get<std::string>().find("Permission denied"), std::string::npos)
      << error["message"];
  EXPECT_EQ(d->wait_event("emit-open"), table);
  EXPECT_EQ(scalar(*d, "SELECT count(*) FROM \"" + table + "\""), "0");

  const std::string target = closed_folder + "/out.csv";
  EXPECT_EQ(d->ok("invoke_export", {{"filename", target},
                                    {"table", "kept"},
                                    {"columns", {"col_1"}},
                                    {"limit", 0},
                                    {"offset", 0}}),
            nullptr);
  const json export_error = d->wait_event("emit-error");
  d->wait_event("emit-finish");
  EXPECT_EQ(export_error["message"], "cannot create file " + target + ": Permission denied");

  // A database file that may be read but not written, and one in a closed folder.
  for (const std::string& base : {closed_base, closed_folder + "/new.sqlite"}) {
    const std::string refused = d->err("invoke_to_file_base", {{"file", base}});
    EXPECT_FALSE(refused.empty()) << base;
    EXPECT_EQ(scalar(*d, "SELECT file FROM pragma_database_list WHERE name = 'main'"), "") << base;
    EXPECT_EQ(fingerprint(*d, "kept"), kept) << base;
  }
  EXPECT_EQ(d->finish(), 0);
  // Nothing the driver was refused was changed.
  chmod(unreadable.c_str(), 0600);
  EXPECT_EQ(read_file(unreadable), "a,b\n1,2\n");
  EXPECT_EQ(folder_entries(closed_folder), std::vector<std::string>{});
  EXPECT_EQ(read_file(closed_base), "");
#endif
}

}  // namespace
