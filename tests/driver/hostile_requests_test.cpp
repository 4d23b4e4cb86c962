// Requests that try to make a command do something else than it says, or that the driver
// itself cannot take, through the real driver: a NUL inside SQL text or a path, import paths
// that never deliver an end, request lines the driver must refuse and go on after, and an
// import that cannot make its table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::DriverProcess;
using gridlark::test::folder_entries;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;
using namespace std::string_literals;

std::string nul_at(std::size_t position) {
  return "nul byte found in provided data at position: " + std::to_string(position);
}

// A sheet-shaped table "S" with the rows 1, 2 and 3.
void make_three_rows(DriverProcess& d) {
  d.ok("invoke_query_console",
       {{"query",
         "CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at "
         "INTEGER DEFAULT NULL, col_1 TEXT)"}});
  d.ok("invoke_query_console",
       {{"query", "INSERT INTO S (ordinal, col_1) VALUES (1, 'a'), (2, 'b'), (3, 'c')"}});
}

std::size_t count_events(const DriverProcess& d, const std::string& name) {
  std::size_t n = 0;
  for (const auto& e : d.events()) n += e.value("event", "") == name ? 1u : 0u;
  return n;
}

// SQLite reads a statement only up to its first NUL: what follows would be dropped and the
// rest run, so `DELETE FROM "S"<NUL> WHERE id = 1` would empty the table. Every SQL entry
// point refuses such a text before anything runs.
TEST(HostileRequests, SqlTextWithANulIsRefusedBeforeItRuns) {
  DriverProcess d;
  make_three_rows(d);
  const std::string cut_delete = "DELETE FROM \"S\""s + '\0' + " WHERE id = 1";
  const std::string in_literal = "UPDATE S SET col_1 = 'x"s + '\0' + "y' WHERE id = 2";
  struct Case {
    std::string cmd;
    json args;
    std::string text;
  };
  const Case cases[] = {
      {"invoke_update", {{"table", "S"}, {"list", {cut_delete}}}, nul_at(15)},
      // The entries before the refused one are undone with it.
      {"invoke_update",
       {{"table", "S"}, {"list", {"UPDATE S SET col_1 = 'changed'", in_literal}}},
       nul_at(23)},
      {"invoke_query_console", {{"query", cut_delete}}, nul_at(15)},
      {"invoke_query_console", {{"query", in_literal}}, nul_at(23)},
      {"invoke_query_console", {{"query", "\0SELECT 1"s}}, nul_at(0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.err(c.cmd, c.args), c.text) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(scalar(d, "SELECT group_concat(col_1, ',') FROM S"), "a,b,c") << c.args.dump();
  }
}

// A path is handed to the system as a C string, which ends at the NUL: `victim<NUL>.csv`
// would import `victim`, `out<NUL>.csv` would write `out`. Both commands refuse the path at
// once, as the storage switch does, and start nothing.
TEST(HostileRequests, PathWithANulIsRefusedAndNothingStarts) {
  TempDir dir;
  const std::string victim = dir.write("victim", "secret,data\n");
  DriverProcess d;
  make_three_rows(d);
  const std::string tables = "SELECT count(*) FROM sqlite_master WHERE type = 'table'";
  const std::string before = scalar(d, tables);
  const std::size_t nul = dir.path().size() + 7;  // after "/victim" and "/out.cs" alike

  EXPECT_EQ(d.err("invoke_open", {{"file", victim + '\0' + ".csv"}}), nul_at(nul));
  EXPECT_EQ(d.err("invoke_export", {{"filename", dir.path() + "/out.cs" + '\0' + "v"},
                                    {"table", "S"},
                                    {"columns", {"col_1"}},
                                    {"limit", 0},
                                    {"offset", 0}}),
            nul_at(nul));
  EXPECT_EQ(d.err("invoke_to_file_base", {{"file", dir.path() + "/out.cs" + '\0' + "v"}}),
            nul_at(nul));
  EXPECT_EQ(scalar(d, tables), before);
  EXPECT_EQ(d.finish(), 0);
  EXPECT_TRUE(d.events().empty()) << d.events().size() << " events";
  EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"victim"});
}

// Lines the driver cannot take as requests are answered with an "err" line, and the next
// request is served as usual. Copying or printing JSON recurses once per level, so a line
// nested far deeper than any request is refused before it is parsed.
TEST(HostileRequests, DriverAnswersLinesItCannotTakeAndGoesOn) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const std::string too_deep = "driver: not a request line: nested deeper than 256 levels";
  struct Case {
    std::string line;
    json answer;
  };
  const Case cases[] = {
      {R"({"id":1,"cmd":"invoke_info","bytes":"yes","args":{"table":"S"}})",
       {{"id", 1}, {"err", "driver: \"bytes\" must be true or false"}}},
      {R"({"id":2,"cmd":"invoke_info","bytes":null})",
       {{"id", 2}, {"err", "driver: \"bytes\" must be true or false"}}},
      {R"({"id":3,"cmd":"invoke_info","args":{"table":)" + nested(100000) + "}}",
       {{"id", nullptr}, {"err", too_deep}}},
      {R"({"id":)" + nested(100000) + R"(,"cmd":"invoke_info"})",
       {{"id", nullptr}, {"err", too_deep}}},
      {R"({"id":4,"cmd":"invoke_info","other":)" + nested(257) + "}",
       {{"id", nullptr}, {"err", too_deep}}},
      // 256 levels in all are still a request; brackets inside a string do not count.
      {R"({"id":5,"cmd":"invoke_info","args":{"table":)" + nested(254) + "}}",
       {{"id", 5},
        {"err",
         "invalid args `table` for command `invoke_info`: invalid type: sequence, "
         "expected a string"}}},
      {R"({"id":6,"cmd":"invoke_info","args":{"table":")" + nested(100000) + R"("}})",
       {{"id", 6}, {"err", "no such table: " + nested(100000)}}},
      // A byte that text-mode input takes for the end of the input is one byte of a line.
      {"\x1a", {{"id", nullptr}, {"err", "driver: not a request line: \x1a"}}},
  };
  DriverProcess d;
  make_three_rows(d);
  for (const Case& c : cases) {
    EXPECT_EQ(d.call_raw(c.line), c.answer) << c.line.substr(0, 80);
    EXPECT_EQ(d.ok("invoke_info", {{"table", "S"}}),
              json::parse(R"({"total":3,"columns":["col_1"]})"));
  }
  EXPECT_EQ(d.finish(), 0);
}

// Only a regular file is imported. A FIFO without a writer would block the reader for good
// (and with it the driver's end, which waits for its workers), and a device may never end;
// both are refused with a clear text while the sheet is announced empty.
TEST(HostileRequests, ImportOfWhatIsNotARegularFileIsRefusedAtOnce) {
  TempDir dir;
  const std::string folder = dir.path() + "/folder";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
#ifdef _WIN32
  // Windows has no FIFOs in folders; its null device stands for the devices.
  const std::vector<std::string> paths{"NUL", folder};
#else
  const std::string fifo = dir.path() + "/pipe.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> paths{fifo, "/dev/zero", "/dev/null", folder};
#endif
  DriverProcess d;
  for (const std::string& path : paths) {
    const std::string table = d.ok("invoke_open", {{"file", path}}).get<std::string>();
    const json error = d.wait_event("emit-error", std::chrono::seconds(10));
    if (error.is_null()) {
#ifndef _WIN32
      // The reader hangs on the path: a writer that goes at once lets it, and the test, end.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
#endif
      break;
    }
    EXPECT_EQ(error["table"], table) << path;
    EXPECT_EQ(error["file"], path);
    EXPECT_EQ(error["message"], "cannot read " + path + ": not a regular file");
    EXPECT_EQ(d.wait_event("emit-open"), table) << path;
    EXPECT_EQ(scalar(d, "SELECT count(*) FROM \"" + table + "\""), "0") << path;
  }
  EXPECT_EQ(d.finish(), 0);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
#endif
}

// SQLite refuses the sheet table's settings inside an open transaction, so an import or a new
// sheet started while the console holds one cannot make its table. The failure is reported
// with what ends that transaction, and no "emit-open" announces a table that does not exist.
TEST(HostileRequests, ImportThatCannotMakeItsTableAnnouncesNothing) {
  TempDir dir;
  const std::string file = dir.write("a.csv", "a,b\n1,2\n");
  DriverProcess d;
  d.ok("invoke_query_console", {{"query", "BEGIN"}});
  const std::string table = d.ok("invoke_open", {{"file", file}}).get<std::string>();
  const json error = d.wait_event("emit-error");
  EXPECT_EQ(error["table"], table);
  EXPECT_EQ(error["file"], file);
  const std::string open_transaction =
      "a transaction begun in the SQL console is still open; end it there with COMMIT or "
      "ROLLBACK, then try again";
  EXPECT_EQ(error["message"], open_transaction);
  const std::string sheet =
      d.ok("invoke_create_sheet", {{"column", 2}, {"record", 3}}).get<std::string>();
  const json sheet_error = d.wait_event("emit-error");
  EXPECT_EQ(sheet_error["table"], sheet);
  EXPECT_EQ(sheet_error["message"], open_transaction);
  d.ok("invoke_query_console", {{"query", "ROLLBACK"}});
  EXPECT_EQ(scalar(d, "SELECT count(*) FROM sqlite_master WHERE name IN ('" + table + "', '" +
                          sheet + "')"),
            "0");
  // Once the console has ended its transaction, both work again.
  const std::string again = d.ok("invoke_open", {{"file", file}}).get<std::string>();
  EXPECT_EQ(d.wait_event("emit-open"), again);
  EXPECT_EQ(scalar(d, "SELECT count(*) FROM \"" + again + "\""), "2");
  EXPECT_EQ(d.finish(), 0);
  EXPECT_EQ(count_events(d, "emit-open"), 1u);
  EXPECT_EQ(count_events(d, "emit-error"), 2u);
}

}  // namespace
