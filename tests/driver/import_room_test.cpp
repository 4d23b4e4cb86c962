// An import larger than the memory (or, in file mode, the disk) that the computer has left,
// through the real driver. The driver answers the core's questions about memory and disk from
// a file that the test writes (GRIDLARK_DRIVER_ROOM), so the cases play a computer short of
// either without filling this one: an import that cannot fit is refused before its first row,
// and one that outgrows what is left stops with "emit-error", keeping the rows before it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/native_path.h"
#include "support/driver_process.h"
#include "support/sheet_queries.h"

namespace {

using gridlark::test::DriverProcess;
using gridlark::test::scalar;
using gridlark::test::TempDir;
using nlohmann::json;

constexpr std::uint64_t kGB = 1000 * 1000 * 1000;
constexpr std::uint64_t kMB = 1000 * 1000;

// The figures the driver reads, replaced whole (written aside, then renamed over).
class RoomFile {
 public:
  explicit RoomFile(const TempDir& dir) : path_(dir.path() + "/room.json"), dir_(dir) {}
  void set(const json& figures) const {
    const std::string aside = dir_.write("room.json.part", figures.dump());
    // On Windows the rename is refused while the driver has the file open to read it, so it is
    // tried again for a while.
    std::error_code failed;
    for (int tries = 0; tries < 500; ++tries) {
      std::filesystem::rename(gridlark::native_path(aside), gridlark::native_path(path_), failed);
      if (!failed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(failed) << failed.message();
  }
  // A driver that answers from this file.
  std::unique_ptr<DriverProcess> driver() const {
    gridlark::test::set_environment("GRIDLARK_DRIVER_ROOM", path_.c_str());
    auto d = std::make_unique<DriverProcess>();
    gridlark::test::set_environment("GRIDLARK_DRIVER_ROOM", nullptr);
    return d;
  }

 private:
  std::string path_;
  const TempDir& dir_;
};

// A file of `size` bytes whose first MiB is lines of five short numbers and whose rest is a
// hole: the estimate goes by the size and the first chunk, and the file takes no room.
std::string sparse_csv(const TempDir& dir, const std::string& name, std::uint64_t size) {
  std::string head;
  for (int i = 0; head.size() < 1024 * 1024; ++i) head += std::to_string(i % 10) + ",2,3,4,5\n";
  const std::string path = dir.write(name, head);
  std::error_code failed;
  std::filesystem::resize_file(gridlark::native_path(path), size, failed);
  EXPECT_FALSE(failed) << failed.message();
  return path;
}

std::string lines_csv(const TempDir& dir, int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i)
    text += "row " + std::to_string(i) + "," + std::to_string(i) + ",x\n";
  return dir.write("lines.csv", text);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Refused before the first row, in each mode, with a text that says why and what would hold
// it; a small file still goes in on the same computer.
TEST(ImportRoom, AnImportThatCannotFitIsRefusedBeforeItStarts) {
  TempDir dir;
  RoomFile room(dir);
  struct Case {
    const char* what;
    bool file_mode;
    json figures;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"memory",
       false,
       {{"memoryTotal", 8 * kGB}, {"memoryAvailable", 2 * kGB}},
       {"this file of 10 GB needs about", "of memory as a sheet, and 2.0 GB is free",
        "a database file would hold it"}},
      {"disk",
       true,
       {{"diskFree", 3 * kGB}},
       {"this file of 10 GB needs about", "on the disk of the database file as a sheet",
        "3.0 GB is free"}},
  };
  for (const auto& c : cases) {
    room.set(c.figures);
    auto d = room.driver();
    if (c.file_mode) d->ok("invoke_to_file_base", {{"file", dir.path() + "/work.sqlite"}});
    const std::string big = sparse_csv(dir, "big.csv", 10 * kGB);
    const std::string table = d->ok("invoke_open", {{"file", big}}).get<std::string>();
    const json error = d->wait_event("emit-error");
    EXPECT_EQ(error["table"], table) << c.what;
    EXPECT_EQ(error["file"], big) << c.what;
    const std::string message = error["message"].get<std::string>();
    for (const auto& part : c.parts) EXPECT_TRUE(has(message, part)) << c.what << ": " << message;
    EXPECT_EQ(d->wait_event("emit-open"), table) << c.what;
    EXPECT_EQ(scalar(*d, "SELECT count(*) FROM " + table), "0") << c.what;

    // The same computer still takes a file that fits.
    const std::string small = dir.write("small.csv", "a,b\n1,2\n");
    const std::string ok = d->ok("invoke_open", {{"file", small}}).get<std::string>();
    EXPECT_EQ(d->wait_event("emit-open"), ok) << c.what;
    EXPECT_EQ(scalar(*d, "SELECT count(*) FROM " + ok), "2") << c.what;
    EXPECT_EQ(d->finish(), 0);
  }
}

// The room runs out while the rows go in (another program took it): the import stops at a
// batch with "emit-error", the rows stored before stay with their indexes, "emit-open" ends the
// wait, and the program goes on.
TEST(ImportRoom, AnImportThatOutgrowsWhatIsLeftStopsAndKeepsItsRows) {
  TempDir dir;
  RoomFile room(dir);
  constexpr int kLines = 400000;
  const std::string file = lines_csv(dir, kLines);
  struct Case {
    const char* what;
    bool file_mode;
    json plenty;
    json short_of_room;
    std::string part;
  };
  const Case cases[] = {
      {"memory",
       false,
       {{"memoryTotal", 8 * kGB}, {"memoryAvailable", 8 * kGB}},
       {{"memoryTotal", 8 * kGB}, {"memoryAvailable", 150 * kMB}},
       "is left of memory; the rows before it are kept, and a database file would hold"},
      {"disk",
       true,
       {{"diskFree", 50 * kGB}},
       {{"diskFree", 60 * kMB}},
       "is left on the disk of the database file; the rows before it are kept"},
  };
  for (const auto& c : cases) {
    room.set(c.plenty);
    auto d = room.driver();
    if (c.file_mode) {
      std::remove((dir.path() + "/work.sqlite").c_str());
      d->ok("invoke_to_file_base", {{"file", dir.path() + "/work.sqlite"}});
    }
    const std::string table = d->ok("invoke_open", {{"file", file}}).get<std::string>();
    d->wait_event("emit-first");
    room.set(c.short_of_room);
    const json error = d->wait_event("emit-error");
    EXPECT_EQ(error["table"], table);
    const std::string message = error["message"].get<std::string>();
    EXPECT_TRUE(message.starts_with("stopped after line ")) << message;
    EXPECT_TRUE(has(message, c.part)) << c.what << ": " << message;
    EXPECT_EQ(d->wait_event("emit-open"), table);
    const std::string stopped_at = message.substr(19, message.find(':') - 19);
    // Whole batches, from the first line on, up to the line the text names.
    EXPECT_EQ(scalar(*d, "SELECT count(*) || ' ' || CAST(max(ordinal) AS INTEGER) FROM " + table),
              stopped_at + " " + stopped_at)
        << c.what;
    const long stored = std::stol(stopped_at);
    EXPECT_GT(stored, 0) << c.what;
    EXPECT_LT(stored, kLines) << c.what;
    EXPECT_EQ(stored % 1000, 0) << c.what;
    EXPECT_EQ(scalar(*d,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name GLOB "
                     "'index_" +
                         table + "_*'"),
              "6")
        << c.what;
    EXPECT_EQ(scalar(*d, "SELECT col_1 FROM " + table + " WHERE ordinal = 1"), "row 1");
    EXPECT_EQ(d->finish(), 0);
  }
}

}  // namespace
