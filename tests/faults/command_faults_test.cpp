// Every command that writes, in memory mode and in file mode, meets one injected fault at
// each of its steps in turn: the Nth write, sync or truncation of a database file answers a
// full disk or an I/O error, or the Nth allocation of SQLite fails, for N = 1, 2, ... until the
// command runs through without meeting it. After each fault the command must have answered
// (or reported "emit-error"), never ok for work it did not do; the lock must be free and the
// connection outside any transaction; the database must hold either all of the command's
// change or none of it; and the next command of each kind must work and, in file mode, be
// found in the file by a separate connection once the program has ended.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "fault_scene.h"
#include "injected_faults.h"
#include "invoke/commands.h"
#include "invoke/sql/text.h"
#include "invoke/worker/spawn.h"

namespace gridlark::test {
namespace {

// What a command did: its answer, the events its worker sent, and the table it made.
struct CommandRun {
  Answer answer;
  std::vector<std::string> events;
  std::string new_table;

  bool sent(const std::string& event) const {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.rfind(event + " ", 0) == 0; });
  }
};

// How a command's outcome is judged.
enum class Shape { whole, import, new_sheet, export_file, to_file, to_memory };

struct CommandCase {
  const char* name;
  Shape shape;
  std::function<Answer(Scene&)> run;
};

const std::string kOldExport = "old content\n";

std::string export_target(Scene& scene) { return scene.dir.path() + "/out.csv"; }
std::string switch_target(Scene& scene) { return scene.dir.path() + "/target.sqlite"; }

const std::vector<CommandCase>& command_cases() {
  static const std::vector<CommandCase> cases = {
      {"update", Shape::whole,
       [](Scene& s) {
         const std::string sheet = quote_identifier(kSheet);
         return invoke_update(
             *s.db, kSheet,
             {"UPDATE " + sheet + " SET col_1 = 'edited', col_1_real = NULL WHERE ordinal = 3",
              "UPDATE " + sheet + " SET deleted_at = 1700000000 WHERE ordinal = 4",
              "INSERT INTO " + sheet + " (ordinal, col_1) VALUES (4.5, 'inserted')"});
       }},
      {"rename", Shape::whole,
       [](Scene& s) { return invoke_table_name_change(*s.db, kOther, "renamed \"sheet\""); }},
      {"remove", Shape::whole, [](Scene& s) { return invoke_remove(*s.db, kOther); }},
      {"console_write", Shape::whole,
       [](Scene& s) {
         return invoke_query_console(*s.db, "UPDATE " + quote_identifier(kSheet) +
                                                " SET col_2 = 'console ' || id WHERE id % 3 = 0");
       }},
      {"import", Shape::import, [](Scene& s) { return invoke_open(*s.db, s.events, s.csv); }},
      {"new_sheet", Shape::new_sheet,
       [](Scene& s) { return invoke_create_sheet(*s.db, s.events, 2, 10); }},
      {"export", Shape::export_file,
       [](Scene& s) {
         ExportArgs args;
         args.filename = export_target(s);
         args.table = kSheet;
         args.columns = {"col_1", "col_2"};
         args.all = true;
         return invoke_export(*s.db, s.events, args);
       }},
      {"to_file", Shape::to_file,
       [](Scene& s) { return invoke_to_file_base(*s.db, switch_target(s)); }},
      {"to_memory", Shape::to_memory, [](Scene& s) { return invoke_to_memory_base(*s.db); }},
  };
  return cases;
}

CommandRun run_case(const CommandCase& c, Scene& scene) {
  scene.dir.write("out.csv", kOldExport);
  CommandRun run{c.run(scene), {}, {}};
  wait_for_workers();
  run.events = scene.events->all();
  {
    std::lock_guard lock(scene.events->mutex);
    scene.events->seen.clear();
  }
  if (run.answer.ok && (c.shape == Shape::import || c.shape == Shape::new_sheet)) {
    run.new_table = nlohmann::json::parse(run.answer.body).get<std::string>();
  }
  return run;
}

// What the command leaves when no fault meets it.
struct Expected {
  std::string before;
  std::string after;
  std::string exported;
};

// Judges one run that met a fault (or none, when `fired` is false).
void judge(const CommandCase& c, Scene& scene, const CommandRun& run, bool fired,
           const Expected& want, const std::string& old_file) {
  DbManager& db = *scene.db;
  const bool failed = !run.answer.ok || run.sent("emit-error");
  if (!fired) {
    EXPECT_FALSE(failed) << "fails without a fault: " << run.answer.body;
  }
  const std::string now = snapshot(db, run.new_table);
  switch (c.shape) {
    case Shape::whole:
      EXPECT_EQ(first_difference(now, run.answer.ok ? want.after : want.before), "")
          << (run.answer.ok ? "answered ok" : "rejected with " + run.answer.body);
      break;
    case Shape::import: {
      ASSERT_TRUE(run.answer.ok) << run.answer.body;
      if (!run.sent("emit-error")) {
        EXPECT_EQ(first_difference(now, want.after), "") << "an import announced whole";
        EXPECT_TRUE(run.sent("emit-open"));
        break;
      }
      // Reported: the sheet is announced as far as it got (its one batch or nothing) whenever
      // its table exists, and nothing else changed.
      const long long rows = row_count(db, run.new_table);
      EXPECT_EQ(run.sent("emit-open"), rows >= 0);
      EXPECT_TRUE(rows <= 0 || rows == 30) << rows << " rows of one batch stored";
      if (rows >= 0) {
        EXPECT_TRUE(invoke_remove(db, run.new_table).ok);
      }
      EXPECT_EQ(first_difference(snapshot(db), want.before), "");
      break;
    }
    case Shape::new_sheet:
      ASSERT_TRUE(run.answer.ok) << run.answer.body;
      EXPECT_NE(run.sent("emit-error"), run.sent("emit-open"));
      EXPECT_EQ(first_difference(now, run.sent("emit-open") ? want.after : want.before), "");
      break;
    case Shape::export_file:
      ASSERT_TRUE(run.answer.ok) << run.answer.body;
      EXPECT_TRUE(run.sent("emit-finish"));
      EXPECT_EQ(read_file(export_target(scene)),
                run.sent("emit-error") ? kOldExport : want.exported);
      EXPECT_EQ(first_difference(now, want.before), "");
      break;
    case Shape::to_file:
    case Shape::to_memory: {
      const std::string target = c.shape == Shape::to_file ? switch_target(scene) : "";
      EXPECT_EQ(working_file(db), run.answer.ok ? target : old_file) << run.answer.body;
      EXPECT_EQ(first_difference(now, want.before), "");
      break;
    }
  }
}

using Param = std::tuple<std::size_t, Mode, FaultKind>;

class CommandFaults : public testing::TestWithParam<Param> {};

TEST_P(CommandFaults, EveryStepFailsOnce) {
  const auto& [index, mode, kind] = GetParam();
  const CommandCase& c = command_cases()[index];
  Expected want;
  {
    Scene clean(mode);
    want.before = snapshot(*clean.db);
    const CommandRun run = run_case(c, clean);
    ASSERT_TRUE(run.answer.ok && !run.sent("emit-error")) << run.answer.body;
    want.after = snapshot(*clean.db, run.new_table);
    want.exported = read_file(export_target(clean));
    if (c.shape == Shape::whole || c.shape == Shape::new_sheet || c.shape == Shape::import) {
      ASSERT_NE(want.before, want.after) << "the command changes nothing to look for";
    }
  }
  // Far more steps than any of these commands takes; reaching it means the count never ends.
  constexpr std::uint64_t kMostSteps = 20000;
  std::uint64_t n = 1;
  for (; n <= kMostSteps; ++n) {
    Scene scene(mode);
    ASSERT_EQ(first_difference(snapshot(*scene.db), want.before), "");
    const std::string old_file = working_file(*scene.db);
    arm_fault(kind, n);
    const CommandRun run = run_case(c, scene);
    const bool fired = disarm_fault();
    SCOPED_TRACE(std::string(fault_kind_name(kind)) + " at step " + std::to_string(n) + ": " +
                 (run.answer.ok ? "ok" : run.answer.body));
    judge(c, scene, run, fired, want, old_file);
    EXPECT_TRUE(free_and_outside_transactions(*scene.db)) << "a transaction is left open";
    EXPECT_TRUE(next_commands_work(scene));
    if (testing::Test::HasFailure()) break;
    if (!fired) break;
  }
  EXPECT_LE(n, kMostSteps);
  std::printf("%s: %llu steps met a fault\n", c.name, static_cast<unsigned long long>(n - 1));
}

std::string param_name(const testing::TestParamInfo<Param>& info) {
  const auto& [index, mode, kind] = info.param;
  const char* kinds[] = {"DiskFull", "IoError", "OutOfMemory"};
  return std::string(command_cases()[index].name) + (mode == Mode::file ? "_File_" : "_Memory_") +
         kinds[static_cast<int>(kind)];
}

INSTANTIATE_TEST_SUITE_P(AllWritingCommands, CommandFaults,
                         testing::Combine(testing::Range<std::size_t>(0, 9),
                                          testing::Values(Mode::memory, Mode::file),
                                          testing::Values(FaultKind::disk_full, FaultKind::io_error,
                                                          FaultKind::out_of_memory)),
                         param_name);

}  // namespace
}  // namespace gridlark::test
