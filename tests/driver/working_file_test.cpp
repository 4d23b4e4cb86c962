// The working database file as other programs and the user's file manager meet it, through the
// real driver: from its switch on the file is held, so a second program cannot take it or copy
// its own database over it; and a file deleted or moved from outside is noticed before the next
// write, which is refused, while every sheet stays readable and can be moved to safety.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_queries.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

// A sheet whose rows the test knows: `rows` rows whose first field reads "<tag> <id>".
std::string tagged_sheet(DriverProcess& d, const std::string& tag, unsigned rows) {
  const std::string t = built_sheet(d, 1, rows);
  console(d, "UPDATE \"" + t + "\" SET col_1 = '" + tag + " ' || id");
  return t;
}

std::string fingerprint(DriverProcess& d, const std::string& t) {
  return scalar(d, "SELECT COUNT(*) || ':' || group_concat(col_1, '|') FROM \"" + t + "\"");
}

// What another program gets when it tries to read the file: the SQLite result of its first
// query, without waiting for a lock.
int read_from_outside(const std::string& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

// The fingerprint of a sheet, read by another program once the file is free.
std::string fingerprint_from_outside(const std::string& file, const std::string& t) {
  sqlite3* db = nullptr;
  std::string out = "<no database>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, ("SELECT COUNT(*) || ':' || group_concat(col_1, '|') FROM \"" + t + "\"").c_str(),
        [](void* found, int, char** values, char**) {
          *static_cast<std::string*>(found) = values[0] != nullptr ? values[0] : "NULL";
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

TEST(WorkingFile, ASecondProgramCannotTakeTheFile) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  DriverProcess a;
  DriverProcess b;
  const std::string ta = tagged_sheet(a, "a", 5);
  const std::string tb = tagged_sheet(b, "b", 7);
  const std::string a_rows = fingerprint(a, ta);
  const std::string b_rows = fingerprint(b, tb);

  ASSERT_EQ(a.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  // Held from the switch on, before any new sheet is made on the file.
  EXPECT_EQ(read_from_outside(file), SQLITE_BUSY);
  EXPECT_EQ(b.err("invoke_to_file_base", {{"file", file}}),
            "the database file " + file + " is in use by another program (database is locked)");
  // Neither program lost anything: A works on in its file, B in memory.
  EXPECT_EQ(fingerprint(a, ta), a_rows);
  EXPECT_EQ(fingerprint(b, tb), b_rows);
  EXPECT_EQ(console(b, "PRAGMA database_list")[0][2], "");
  console(a, "INSERT INTO \"" + ta + "\" (ordinal, col_1) VALUES (6, 'a 6')");

  // Once A has switched away the file is free, holds A's sheet as A left it, and B may take it.
  ASSERT_EQ(a.ok("invoke_to_memory_base"), nullptr);
  ASSERT_EQ(b.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  EXPECT_EQ(fingerprint(b, tb), b_rows);
  EXPECT_EQ(a.err("invoke_to_file_base", {{"file", file}}),
            "the database file " + file + " is in use by another program (database is locked)");
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM \"" + ta + "\""), "6");
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
  // B's end gave the file up.
  EXPECT_EQ(read_from_outside(file), SQLITE_OK);
}

// A target written as an SQLite URI names the file and nothing more: parameters that would
// switch off the locking that keeps another program's working file safe, pick another VFS
// (also when percent-encoded), declare the file unchanging or lead to a database in memory
// are refused, and the file that another program holds stays its database.
TEST(WorkingFile, AUriNameCannotGetPastTheHold) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  DriverProcess a;
  DriverProcess b;
  const std::string ta = tagged_sheet(a, "a", 5);
  const std::string tb = tagged_sheet(b, "b", 7);
  const std::string a_rows = fingerprint(a, ta);
  const std::string b_rows = fingerprint(b, tb);
  ASSERT_EQ(a.ok("invoke_to_file_base", {{"file", file}}), nullptr);

  const std::string uri = "file:" + file;
  // Each system's own VFS that takes no locks, and another of its VFSes: a name SQLite does
  // not know would be refused before the check that this case is about.
#ifdef _WIN32
  const std::string lockless = "win32-none";
  const std::string other = "win32-longpath";
#else
  const std::string lockless = "unix-none";
  const std::string other = "unix-dotfile";
#endif
  const std::vector<std::pair<std::string, std::string>> refused = {
      {uri + "?vfs=" + lockless, "a database file name may not choose another VFS"},
      {uri + "?vf%73=" + lockless, "a database file name may not choose another VFS"},
      {uri + "?vfs=" + other, "a database file name may not choose another VFS"},
      {uri + "?nolock=1", "a database file name may not switch locking off"},
      {uri + "?immutable=1", "a database file name may not declare the file immutable"},
      {uri + "?mode=memory", "the URI names no database file"},
      {"file:", "the URI names no database file"},
  };
  for (const auto& [target, why] : refused) {
    EXPECT_EQ(b.err("invoke_to_file_base", {{"file", target}}),
              "unable to use " + target + ": " + why);
    EXPECT_EQ(console(b, "PRAGMA database_list")[0][2], "") << target;
  }
  // The URI without parameters names the held file like the plain path.
  EXPECT_EQ(b.err("invoke_to_file_base", {{"file", uri}}),
            "the database file " + uri + " is in use by another program (database is locked)");
  // A URI of a free file is taken as its path.
  const std::string own = dir.path() + "/own.sqlite";
  ASSERT_EQ(b.ok("invoke_to_file_base", {{"file", "file:" + own + "?cache=private"}}), nullptr);
  // SQLite names the file by its full path in the system's own separators.
  EXPECT_EQ(console(b, "PRAGMA database_list")[0][2],
            std::filesystem::path(own).make_preferred().string());
  EXPECT_EQ(fingerprint(b, tb), b_rows);
  EXPECT_EQ(fingerprint(a, ta), a_rows);
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);

  // After both ended, each file is the database of its own program.
  for (const auto& [path, table, rows] :
       {std::tuple{file, ta, a_rows}, std::tuple{own, tb, b_rows}}) {
    EXPECT_EQ(fingerprint_from_outside(path, table), rows) << path;
  }
}

// Opening the working file, or its log, as a CSV would read database pages as text, and the
// end of the reading would give up the file's lock: it is refused and the file stays held.
TEST(WorkingFile, ItsFilesAreNotImported) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  DriverProcess d;
  const std::string t = tagged_sheet(d, "x", 3);
  ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  console(d, "UPDATE \"" + t + "\" SET col_1 = 'y'");
  for (const std::string& path : {file, file + "-wal"}) {
    SCOPED_TRACE(path);
    const std::string sheet = d.ok("invoke_open", {{"file", path}});
    EXPECT_EQ(d.wait_event("emit-error")["message"],
              "cannot read " + path + ": it is a file of the working database");
    EXPECT_EQ(d.wait_event("emit-open"), sheet);
    EXPECT_EQ(read_from_outside(file), SQLITE_BUSY);
  }
  EXPECT_EQ(scalar(d, "SELECT group_concat(col_1) FROM \"" + t + "\""), "y,y,y");
  EXPECT_EQ(d.finish(), 0);
}

TEST(WorkingFile, SwitchingToTheWorkingFileAgainChangesNothing) {
  TempDir dir;
  const std::string file = dir.path() + "/work.sqlite";
  std::filesystem::create_directory(dir.path() + "/sub");
  DriverProcess d;
  const std::string t = tagged_sheet(d, "x", 4);
  const std::string rows = fingerprint(d, t);
  ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", file}}), nullptr);
  for (const std::string& again : {file, dir.path() + "/sub/../work.sqlite"}) {
    EXPECT_EQ(d.ok("invoke_to_file_base", {{"file", again}}), nullptr) << again;
    EXPECT_EQ(fingerprint(d, t), rows) << again;
  }
  // Its log is no database to copy into.
  EXPECT_EQ(d.err("invoke_to_file_base", {{"file", file + "-wal"}}),
            "unable to use " + file + "-wal: it belongs to the working database");
  EXPECT_EQ(fingerprint(d, t), rows);
  EXPECT_EQ(d.finish(), 0);
}

// Deleting (or moving away) the working file from outside: every write is refused with a text
// naming the file, reading goes on, and a switch to memory or to a new file keeps everything.
TEST(WorkingFile, AFileGoneFromOutsideRefusesWritesAndKeepsTheData) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows neither removes nor renames a file that SQLite holds open";
#else
  struct Way {
    const char* what;
    bool rename;   // moved away instead of deleted
    bool to_file;  // rescued into a new file instead of memory
  };
  for (const Way way : {Way{"deleted, then memory", false, false},
                        Way{"moved away, then a new file", true, true}}) {
    SCOPED_TRACE(way.what);
    TempDir dir;
    const std::string file = dir.path() + "/work.sqlite";
    const std::string csv = dir.write("more.csv", "p,q\n");
    DriverProcess d;
    const std::string t = tagged_sheet(d, "kept", 20);
    ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", file}}), nullptr);
    const std::string made_on_file = built_sheet(d, 2, 3);
    console(d, "UPDATE \"" + t + "\" SET col_1 = col_1 || '!' WHERE id <= 10");
    const std::string rows = fingerprint(d, t);

    if (way.rename) {
      std::filesystem::rename(file, dir.path() + "/elsewhere.sqlite");
    } else {
      std::filesystem::remove(file);
    }
    const std::string refused = "the working database file " + file +
                                " was deleted or moved from outside the program, so nothing "
                                "more is written to it; switch to memory or to another file to "
                                "keep the data";
    const std::string q = "\"" + t + "\"";
    struct Write {
      const char* cmd;
      json args;
    };
    const std::vector<Write> writes = {
        {"invoke_query_console", {{"query", "CREATE TABLE later (x)"}}},
        {"invoke_query_console", {{"query", "INSERT INTO " + q + " (ordinal) VALUES (99)"}}},
        {"invoke_update", {{"table", t}, {"list", {"UPDATE " + q + " SET col_1 = 'lost'"}}}},
        {"invoke_table_name_change", {{"old", t}, {"new", "Trenamed1"}}},
        {"invoke_remove", {{"table", made_on_file}}},
    };
    for (const Write& w : writes) {
      EXPECT_EQ(d.err(w.cmd, w.args), refused) << w.cmd << " " << w.args.dump();
    }
    // The workers meet the same refusal on their first statement.
    d.ok("invoke_create_sheet", {{"column", 1}, {"record", 2}});
    EXPECT_EQ(d.wait_event("emit-error")["message"], refused);
    d.ok("invoke_open", {{"file", csv}});
    EXPECT_EQ(d.wait_event("emit-error")["message"], refused);
    // Reading goes on: the sheets are as they were.
    EXPECT_EQ(fingerprint(d, t), rows);
    EXPECT_EQ(d.ok("invoke_info", {{"table", made_on_file}})["total"], 3);
    EXPECT_EQ(d.ok("invoke_select", gridlark::test::page_args(t, {"col_1"}, 0, 2))["data"],
              json::parse(R"([["kept 1!"],["kept 2!"]])"));

    const std::string rescue = dir.path() + "/rescue.sqlite";
    if (way.to_file) {
      ASSERT_EQ(d.ok("invoke_to_file_base", {{"file", rescue}}), nullptr);
    } else {
      ASSERT_EQ(d.ok("invoke_to_memory_base"), nullptr);
    }
    EXPECT_EQ(fingerprint(d, t), rows);
    EXPECT_EQ(d.ok("invoke_info", {{"table", made_on_file}})["total"], 3);
    // Writing works again where the data now lives.
    console(d, "INSERT INTO " + q + " (ordinal, col_1) VALUES (21, 'after')");
    EXPECT_EQ(scalar(d, "SELECT COUNT(*) FROM " + q), "21");
    EXPECT_EQ(d.finish(), 0);
    if (way.to_file) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open_v2(rescue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
      sqlite3_stmt* stmt = nullptr;
      const std::string sql = "SELECT COUNT(*) FROM " + q;
      ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
      EXPECT_EQ(sqlite3_column_int(stmt, 0), 21);
      sqlite3_finalize(stmt);
      sqlite3_close(db);
    }
  }
#endif
}

}  // namespace
