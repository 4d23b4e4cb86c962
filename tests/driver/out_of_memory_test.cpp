// Running out of memory through the real driver: the driver runs under an address-space limit,
// so an answer or a line too large for it fails to allocate, and the command (or the import)
// must end with a clear text while the program and every sheet go on.
//
// The address sanitizer reserves far more address space than any limit allows and ends the
// process on a failed allocation instead of throwing, so these cases run in the plain build.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <memory>
#include <string>

#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::DriverProcess;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

#ifdef _WIN32
// Windows has no address-space limit of one process (RLIMIT_AS) for a child to inherit.
TEST(OutOfMemory, AnAnswerTooLargeToBuildIsRejected) {
  GTEST_SKIP() << "Windows has no address-space limit of a process";
}
TEST(OutOfMemory, AnImportThatRunsOutOfMemoryEndsWithAnError) {
  GTEST_SKIP() << "Windows has no address-space limit of a process";
}
#else
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr rlim_t kAddressSpace = rlim_t{1024} * 1024 * 1024;

// Starts the driver with its address space limited to `limit` bytes; this process gets its
// own limit back at once.
std::unique_ptr<DriverProcess> driver_with_memory_limit(rlim_t limit) {
  rlimit saved{};
  if (getrlimit(RLIMIT_AS, &saved) != 0) return nullptr;
  rlimit limited = saved;
  limited.rlim_cur = limit;
  if (setrlimit(RLIMIT_AS, &limited) != 0) return nullptr;
  auto driver = std::make_unique<DriverProcess>();
  setrlimit(RLIMIT_AS, &saved);
  return driver;
}

bool is_out_of_memory_text(const std::string& text) { return text.starts_with("out of memory"); }

// A sheet the cases leave alone, and its fingerprint.
void make_kept_sheet(DriverProcess& d) {
  d.ok("invoke_query_console", {{"query", "CREATE TABLE kept (id INTEGER PRIMARY KEY, v TEXT)"}});
  d.ok("invoke_query_console",
       {{"query",
         "INSERT INTO kept (v) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
         "WHERE i < 1000) SELECT 'kept ' || i FROM n"}});
}

std::string kept_fingerprint(DriverProcess& d) {
  return scalar(d, "SELECT count(*) || ':' || total(length(v)) FROM kept");
}

// Answers larger than the memory left: each command is rejected with a clear text (a console
// answer meets its own bound first), and the next command finds the connection free and every
// sheet as it was.
TEST(OutOfMemory, AnAnswerTooLargeToBuildIsRejected) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator ends the process instead";
  auto d = driver_with_memory_limit(kAddressSpace);
  ASSERT_NE(d, nullptr) << "cannot set an address-space limit";
  make_kept_sheet(*d);
  const std::string kept = kept_fingerprint(*d);
  ASSERT_EQ(kept.substr(0, 5), "1000:");
  // Eight cells of 16 MB of a control character, which a JSON answer writes six bytes wide.
  d->ok("invoke_query_console",
        {{"query",
          "CREATE TABLE wide (id INTEGER PRIMARY KEY, ordinal REAL, deleted_at INTEGER, col_1 "
          "TEXT)"}});
  d->ok("invoke_query_console",
        {{"query",
          "INSERT INTO wide (ordinal, col_1) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
          "i + 1 FROM n WHERE i < 8) SELECT i, replace(hex(zeroblob(8000000)), '0', char(1)) "
          "FROM n"}});

  struct Case {
    const char* what;
    std::string cmd;
    json args;
    const char* text_start;
  };
  const Case cases[] = {
      {"a console result of about 1 GB",
       "invoke_query_console",
       {{"query",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000000) "
         "SELECT i, printf('%.200c', 'x') FROM n"}},
       "the answer of invoke_query_console is larger than 256 MiB"},
      {"a page of about 800 MB",
       "invoke_select",
       {{"table", "wide"},
        {"columns", {"col_1"}},
        {"offset", 0},
        {"limit", 8},
        {"order", json::object()},
        {"filters", json::array()}},
       "out of memory"},
  };
  for (const auto& c : cases) {
    const json answer = d->call(c.cmd, c.args);
    ASSERT_TRUE(answer.contains("err")) << c.what;
    const std::string text = answer["err"].get<std::string>();
    EXPECT_TRUE(text.starts_with(c.text_start)) << c.what << ": " << text;
    EXPECT_EQ(kept_fingerprint(*d), kept) << c.what;
    EXPECT_EQ(scalar(*d, "SELECT count(*) FROM wide"), "8") << c.what;
  }
  // A smaller page of the same sheet still answers.
  const json page = d->ok("invoke_select", {{"table", "wide"},
                                            {"columns", {"col_1"}},
                                            {"offset", 0},
                                            {"limit", 1},
                                            {"order", json::object()},
                                            {"filters", json::array()}});
  EXPECT_EQ(page["total"], 8);
  EXPECT_EQ(d->finish(), 0);
}

// An import whose line is within the bound but beyond the memory left ends like any failed
// import: "emit-error" with a clear text, then "emit-open"; the rows before the line stay.
TEST(OutOfMemory, AnImportThatRunsOutOfMemoryEndsWithAnError) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator ends the process instead";
  TempDir dir;
  // Two rows, then 200 MB of NUL bytes in a line of its own: a sparse file.
  const std::string path = dir.write("big.csv", "a,b\nc,d\n");
  ASSERT_EQ(truncate(path.c_str(), 200 * 1024 * 1024), 0);
  {
    FILE* f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fputs("\nafter,line\n", f);
    fclose(f);
  }
  auto d = driver_with_memory_limit(kAddressSpace / 2);
  ASSERT_NE(d, nullptr) << "cannot set an address-space limit";
  make_kept_sheet(*d);
  const std::string kept = kept_fingerprint(*d);
  const std::string table = d->ok("invoke_open", {{"file", path}}).get<std::string>();
  const json error = d->wait_event("emit-error");
  EXPECT_EQ(error["table"], table);
  EXPECT_TRUE(is_out_of_memory_text(error["message"].get<std::string>())) << error["message"];
  EXPECT_EQ(d->wait_event("emit-open"), table);
  EXPECT_EQ(scalar(*d, "SELECT count(*) FROM " + table), "2");
  EXPECT_EQ(kept_fingerprint(*d), kept);
  EXPECT_EQ(d->finish(), 0);
}

#endif

}  // namespace
