// Exports whose target would destroy what the program still works with, through the real
// driver: the working database file and the files SQLite keeps beside it, and the file that a
// running import is reading. Each is refused with "emit-error" before anything is written,
// however the target is spelled, and the database, the import and the user's file go on
// unharmed.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_queries.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::read_file;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

// Exports every row of `table`'s first field to `target`; answers the message of its
// "emit-error", or "" when the export succeeded.
std::string export_to(DriverProcess& d, const std::string& table, const std::string& target) {
  const std::size_t seen = d.events().size();
  EXPECT_EQ(d.ok("invoke_export", {{"filename", target},
                                   {"table", table},
                                   {"columns", {"col_1"}},
                                   {"limit", 0},
                                   {"offset", 0},
                                   {"all", true}}),
            nullptr);
  d.wait_event("emit-finish");
  for (std::size_t i = seen; i < d.events().size(); ++i) {
    const json& event = d.events()[i];
    if (event["event"] == "emit-error" && event["payload"]["file"] == target) {
      const std::string message = event["payload"]["message"];
      d.wait_event("emit-error");  // consumed, so that a later case does not see it
      return message;
    }
  }
  return "";
}

// The rows of `table` as another program reads them from the database file.
int rows_in_file(const std::string& file, const std::string& table) {
  sqlite3* db = nullptr;
  int rows = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      rows = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// The name SQLite gives the database file at `path`: on Windows with backslashes.
std::string database_name(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

TEST(ExportProtectedTarget, TheWorkingDatabaseAndItsCompanionsAreRefused) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  const std::string sub = dir.path() + "/sub";
  std::filesystem::create_directory(sub);
  DriverProcess d;
  const std::string t = built_sheet(d, 2, 30);
  console(d, "UPDATE \"" + t + "\" SET col_1 = 'row ' || id");
  ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  // Edits after the switch live in the log until a checkpoint: the log is part of the data.
  console(d, "UPDATE \"" + t + "\" SET col_2 = 'edited'");
  ASSERT_TRUE(std::filesystem::exists(file + "-wal"));

  // The database's name as SQLite keeps it, which on Windows has its own separators.
  const std::string database = "it is the working database " + database_name(file);
  const std::string companion = "it belongs to the working database " + database_name(file);
  struct Case {
    const char* what;
    std::function<std::string()> make;  // answers the target
    std::string reason;                 // after "cannot write file <target>: "
  };
  std::vector<Case> cases = {
      {"the file itself", [&] { return file; }, database},
      {"through a folder and ..", [&] { return sub + "/../work.sqlite"; }, database},
      {"a hard link",
       [&] {
         std::filesystem::create_hard_link(file, sub + "/hard.sqlite");
         return sub + "/hard.sqlite";
       },
       database},
      {"the write-ahead log", [&] { return file + "-wal"; }, companion},
      {"the log through ..", [&] { return sub + "/../work.sqlite-wal"; }, companion},
      {"a journal that does not exist yet", [&] { return file + "-journal"; }, companion},
  };
#ifndef _WIN32
  // Symbolic links need a privilege on Windows (and Wine makes none), and the test's working
  // folder there is on another drive than the temporary folder, so no relative path leads to it.
  const std::vector<Case> posix_cases = {
      {"a relative path",
       [&] { return std::filesystem::relative(file, std::filesystem::current_path()).string(); },
       database},
      {"a symbolic link",
       [&] {
         std::filesystem::create_symlink(file, dir.path() + "/link.sqlite");
         return dir.path() + "/link.sqlite";
       },
       database},
      {"a link to a shared-memory file that does not exist yet",
       [&] {
         std::filesystem::create_symlink(file + "-shm", sub + "/shm-link");
         return sub + "/shm-link";
       },
       companion},
  };
  cases.insert(cases.end(), posix_cases.begin(), posix_cases.end());
  const std::vector<std::string> left{"link.sqlite", "sub", "work.sqlite", "work.sqlite-wal"};
#else
  const std::vector<std::string> left{"sub", "work.sqlite", "work.sqlite-wal"};
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = c.make();
    EXPECT_EQ(export_to(d, t, target), "cannot write file " + target + ": " + c.reason);
  }
  // Nothing was made in place of the missing companions, and no temporary file stayed.
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
  EXPECT_EQ(gridlark::test::folder_entries(dir.path()), left);

  // An ordinary file beside the database is written as always.
  EXPECT_EQ(export_to(d, t, dir.path() + "/rows.csv"), "");
  EXPECT_EQ(read_file(dir.path() + "/rows.csv").substr(0, 12), "\xEF\xBB\xBF\"row 1\"\r\n");

  // The working database took no harm: every row and every later edit are there, also for
  // another program once this one has ended.
  EXPECT_EQ(scalar(d, "SELECT COUNT(*) FROM \"" + t + "\" WHERE col_2 = 'edited'"), "30");
  console(d, "INSERT INTO \"" + t + "\" (ordinal, col_1) VALUES (31, 'late')");
  EXPECT_EQ(d.finish(), 0);
  EXPECT_EQ(rows_in_file(file, t), 31);
}

// The file of an import that is still running, reached by its own name or by a link: a quick
// save of the loading sheet onto it would keep only the rows read so far.
TEST(ExportProtectedTarget, TheFileOfARunningImportIsRefused) {
  TempDir dir;
  std::string content;
  constexpr int kLines = 1'500'000;
  content.reserve(kLines * 16);
  for (int i = 1; i <= kLines; ++i) content += std::to_string(i) + ",value\n";
  const std::string source = dir.write("big.csv", content);
  std::filesystem::create_hard_link(source, dir.path() + "/hard.csv");
  std::vector<std::string> targets{source, dir.path() + "/hard.csv"};
#ifndef _WIN32
  // Symbolic links need a privilege on Windows, and Wine makes none.
  std::filesystem::create_symlink(source, dir.path() + "/link.csv");
  targets.push_back(dir.path() + "/link.csv");
#endif

  DriverProcess d;
  const std::string t = d.ok("invoke_open", {{"file", source}});
  d.wait_event("emit-first");
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_EQ(export_to(d, t, target),
              "cannot write file " + target + ": a sheet is still being imported from it");
  }
  EXPECT_EQ(d.wait_event("emit-open"), t);
  // The import went on unharmed and the user's file is as it was.
  EXPECT_EQ(d.ok("invoke_info", {{"table", t}})["total"], kLines);
  EXPECT_EQ(read_file(source), content);

  // Once the file is read, the sheet holds it, and writing it back is an ordinary export.
  EXPECT_EQ(export_to(d, t, source), "");
  EXPECT_EQ(read_file(source).substr(0, 9), "\xEF\xBB\xBF\"1\"\r\n\"");
  EXPECT_EQ(d.finish(), 0);
}

}  // namespace
