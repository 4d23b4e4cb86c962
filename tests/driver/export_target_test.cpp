// What an export does to the thing at its target, through the real driver: a symbolic link is
// written through to the file it names, what is not a regular file is refused and left as it
// was, the replaced file keeps its permissions and owner, a file the user may not write is
// refused, and a writable file in a folder that takes no temporary file is written in place.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/other_user.h"
#include "support/sheet_queries.h"

namespace {

#ifdef _WIN32
// Every case here is about what Windows does not have: symbolic links that a user makes, FIFOs
// and devices in a folder, POSIX owners and permission bits, and another effective user.
TEST(ExportTarget, LinksAreWrittenThroughAndOnlyRegularFilesWritten) {
  GTEST_SKIP() << "no user-made symbolic links, FIFOs or POSIX owners on Windows";
}
TEST(ExportTarget, PermissionsOfTheFileAndItsFolderDecide) {
  GTEST_SKIP() << "no POSIX permission bits or effective users on Windows";
}
#else
using gridlark::test::driver_as_nobody;
using gridlark::test::DriverProcess;
using gridlark::test::folder_entries;
using gridlark::test::kNobody;
using gridlark::test::read_file;
using gridlark::test::TempDir;
using nlohmann::json;

const std::string kRows = "a\nb\n";
const std::string kOld = std::string(5000, 'o') + "\n";

void make_sheet(DriverProcess& d) {
  d.ok("invoke_query_console",
       {{"query",
         "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
         "INTEGER DEFAULT NULL, col_1 TEXT)"}});
  d.ok("invoke_query_console",
       {{"query", "INSERT INTO S (ordinal, col_1) VALUES (1, 'a'), (2, 'b')"}});
}

// Exports S to `target` (rows "a" and "b", one per line, nothing else); answers the message
// of "emit-error", or "" when the export succeeded.
std::string export_to(DriverProcess& d, const std::string& target, const std::string& table = "S") {
  EXPECT_EQ(d.ok("invoke_export", {{"filename", target},
                                   {"table", table},
                                   {"columns", {"col_1"}},
                                   {"limit", 0},
                                   {"offset", 0},
                                   {"all", true},
                                   {"bom", false},
                                   {"quoteAll", false},
                                   {"lineEnding", "\\n"}}),
            nullptr);
  d.wait_event("emit-finish");
  for (const json& event : d.events()) {
    if (event["event"] == "emit-error" && event["payload"]["file"] == target) {
      // Consumed here so that a later case does not see it.
      const std::string message = event["payload"]["message"];
      d.wait_event("emit-error");
      return message;
    }
  }
  return "";
}

std::string link_text(const std::string& path) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(path, error);
  return error ? "<not a link>" : target.string();
}

struct stat status_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

struct Case {
  const char* what;
  // Makes what the export meets in the case's own folder; answers the target to export to.
  std::function<std::string(const std::string& folder)> make;
  // The message of "emit-error" with "<target>" for the target, or "" for success.
  std::string error;
  // Checks what the folder holds afterwards.
  std::function<void(const std::string& folder)> check;
};

void run_cases(DriverProcess& d, const TempDir& dir, const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string folder = dir.path() + "/case" + std::to_string(i);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const std::string target = c.make(folder);
    std::string expected = c.error;
    if (const auto at = expected.find("<target>"); at != std::string::npos) {
      expected.replace(at, 8, target);
    }
    EXPECT_EQ(export_to(d, target), expected);
    c.check(folder);
  }
}

TEST(ExportTarget, LinksAreWrittenThroughAndOnlyRegularFilesWritten) {
  TempDir dir;
  DriverProcess d;
  make_sheet(d);
  const std::vector<Case> cases = {
      {"a link to a file in another folder",
       [](const std::string& f) {
         mkdir((f + "/real").c_str(), 0755);
         std::ofstream(f + "/real/data.csv") << kOld;
         symlink("real/data.csv", (f + "/out.csv").c_str());
         return f + "/out.csv";
       },
       "",
       [](const std::string& f) {
         EXPECT_EQ(link_text(f + "/out.csv"), "real/data.csv");
         EXPECT_EQ(read_file(f + "/real/data.csv"), kRows);
         EXPECT_EQ(folder_entries(f + "/real"), std::vector<std::string>{"data.csv"});
       }},
      {"a chain of links to a file that does not exist yet",
       [](const std::string& f) {
         symlink("second.csv", (f + "/first.csv").c_str());
         symlink(f.c_str(), (f + "/here").c_str());
         symlink("here/made.csv", (f + "/second.csv").c_str());
         return f + "/first.csv";
       },
       "",
       [](const std::string& f) {
         EXPECT_EQ(link_text(f + "/first.csv"), "second.csv");
         EXPECT_EQ(link_text(f + "/second.csv"), "here/made.csv");
         EXPECT_EQ(read_file(f + "/made.csv"), kRows);
         EXPECT_EQ(folder_entries(f),
                   (std::vector<std::string>{"first.csv", "here", "made.csv", "second.csv"}));
       }},
      {"a link to a device",
       [](const std::string& f) {
         symlink("/dev/null", (f + "/null.csv").c_str());
         return f + "/null.csv";
       },
       "cannot write file <target>: not a regular file",
       [](const std::string& f) {
         EXPECT_EQ(link_text(f + "/null.csv"), "/dev/null");
         EXPECT_EQ(folder_entries(f), std::vector<std::string>{"null.csv"});
       }},
      {"a FIFO",
       [](const std::string& f) {
         mkfifo((f + "/pipe.csv").c_str(), 0644);
         return f + "/pipe.csv";
       },
       "cannot write file <target>: not a regular file",
       [](const std::string& f) {
         EXPECT_TRUE(S_ISFIFO(status_of(f + "/pipe.csv").st_mode));
         EXPECT_EQ(folder_entries(f), std::vector<std::string>{"pipe.csv"});
       }},
      {"links in a loop",
       [](const std::string& f) {
         symlink("b.csv", (f + "/a.csv").c_str());
         symlink("a.csv", (f + "/b.csv").c_str());
         return f + "/a.csv";
       },
       "cannot write file <target>: Too many levels of symbolic links",
       [](const std::string& f) {
         EXPECT_EQ(link_text(f + "/a.csv"), "b.csv");
         EXPECT_EQ(folder_entries(f), (std::vector<std::string>{"a.csv", "b.csv"}));
       }},
      {"a file of another owner with its own permissions",
       [](const std::string& f) {
         std::ofstream(f + "/theirs.csv") << kOld;
         chown((f + "/theirs.csv").c_str(), kNobody, kNobody);
         chmod((f + "/theirs.csv").c_str(), 0604);
         return f + "/theirs.csv";
       },
       "",
       [](const std::string& f) {
         EXPECT_EQ(read_file(f + "/theirs.csv"), kRows);
         const struct stat info = status_of(f + "/theirs.csv");
         EXPECT_EQ(info.st_mode & 07777, 0604u);
         EXPECT_EQ(info.st_uid, kNobody);
         EXPECT_EQ(info.st_gid, kNobody);
       }},
  };
  run_cases(d, dir, cases);
  EXPECT_EQ(d.finish(), 0);
}

TEST(ExportTarget, PermissionsOfTheFileAndItsFolderDecide) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  std::string why_not;
  auto d = driver_as_nobody(why_not);
  if (d == nullptr) GTEST_SKIP() << why_not;
  make_sheet(*d);
  const std::vector<Case> cases = {
      {"a read-only file of one's own",
       [](const std::string& f) {
         std::ofstream(f + "/kept.csv") << kOld;
         chown((f + "/kept.csv").c_str(), kNobody, kNobody);
         chmod((f + "/kept.csv").c_str(), 0444);
         return f + "/kept.csv";
       },
       "cannot write file <target>: Permission denied",
       [](const std::string& f) {
         EXPECT_EQ(read_file(f + "/kept.csv"), kOld);
         EXPECT_EQ(status_of(f + "/kept.csv").st_mode & 07777, 0444u);
         EXPECT_EQ(folder_entries(f), std::vector<std::string>{"kept.csv"});
       }},
      {"a writable file in a folder that takes no new file",
       [](const std::string& f) {
         std::ofstream(f + "/open.csv") << kOld;
         chmod((f + "/open.csv").c_str(), 0666);
         chmod(f.c_str(), 0555);
         return f + "/open.csv";
       },
       "",
       [](const std::string& f) {
         EXPECT_EQ(read_file(f + "/open.csv"), kRows);  // the longer old content is cut off
         EXPECT_EQ(status_of(f + "/open.csv").st_uid, 0u);
         EXPECT_EQ(folder_entries(f), std::vector<std::string>{"open.csv"});
       }},
      {"a writable file of another owner in a shared folder, which only its owner may replace",
       [](const std::string& f) {
         std::ofstream(f + "/shared.csv") << kOld;
         chmod((f + "/shared.csv").c_str(), 0666);
         chmod(f.c_str(), 01777);
         return f + "/shared.csv";
       },
       "",
       [](const std::string& f) {
         EXPECT_EQ(read_file(f + "/shared.csv"), kRows);
         EXPECT_EQ(status_of(f + "/shared.csv").st_uid, 0u);
         EXPECT_EQ(folder_entries(f), std::vector<std::string>{"shared.csv"});
       }},
      {"a folder that takes no new file and no writable file in it",
       [](const std::string& f) {
         chmod(f.c_str(), 0555);
         return f + "/new.csv";
       },
       "cannot create file <target>: Permission denied",
       [](const std::string& f) { EXPECT_EQ(folder_entries(f), std::vector<std::string>{}); }},
  };
  run_cases(*d, dir, cases);

  // Written in place, an export that fails before its rows are written leaves the file as it
  // was: the byte-order mark and the first rows wait in the buffer.
  const std::string folder = dir.path() + "/failing";
  ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
  const std::string file = folder + "/open.csv";
  std::ofstream(file) << kOld;
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  EXPECT_EQ(d->ok("invoke_export", {{"filename", file},
                                    {"table", "missing"},
                                    {"columns", {"col_1"}},
                                    {"limit", 0},
                                    {"offset", 0}}),
            nullptr);
  EXPECT_EQ(d->wait_event("emit-error")["message"], "no such table: missing");
  d->wait_event("emit-finish");
  EXPECT_EQ(read_file(file), kOld);

  // Once a full buffer has gone into the file, a row that cannot be written stops the export
  // with the file neither as it was nor complete, and the message says so, as a failing write's
  // does.
  d->ok("invoke_query_console",
        {{"query",
          "CREATE TABLE W (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
          "INTEGER DEFAULT NULL, col_1 TEXT)"}});
  d->ok("invoke_query_console",
        {{"query",
          "INSERT INTO W (ordinal, col_1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
          "FROM n WHERE i < 3000) SELECT i, printf('%0999d', i) FROM n"}});
  d->ok("invoke_query_console", {{"query", "INSERT INTO W (ordinal, col_1) VALUES (3001, x'05')"}});
  const std::string wide = folder + "/wide.csv";
  std::ofstream(wide) << kOld;
  ASSERT_EQ(chmod(wide.c_str(), 0666), 0);
  EXPECT_EQ(
      export_to(*d, wide, "W"),
      "column col_1 of row 3001 holds a value that is not text (the file was written in part)");
  EXPECT_GT(read_file(wide).size(), kOld.size());
  EXPECT_EQ(d->finish(), 0);
}

#endif

}  // namespace
