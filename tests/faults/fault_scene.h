// The small working database that each injected fault meets: two sheets with known rows, in
// memory or moved into a file, and the reads that tell what a failed command left behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "support/driver_process.h"
#include "support/recording_events.h"

namespace gridlark::test {

inline constexpr const char* kSheet = "Tsheet0001";  // edited, exported, imported beside
inline constexpr const char* kOther = "Tother0002";  // removed and renamed
inline constexpr int kSheetRows = 40;

enum class Mode { memory, file };

struct Scene {
  explicit Scene(Mode mode);
  TempDir dir;
  std::unique_ptr<DbManager> db = std::make_unique<DbManager>();
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
  std::string base;  // the working file in file mode, else empty
  std::string csv;   // a file to import
};

// Every table, index and row of the working database as one text, with `new_table` (a table
// that the command made under a name drawn at random) written as "<new>".
std::string snapshot(DbManager& db, const std::string& new_table = "");

// Empty when both snapshots agree, else where they first differ.
std::string first_difference(const std::string& now, const std::string& want);

// The file of the working database, empty in memory.
std::string working_file(DbManager& db);

// The rows of `table` in the working database, -1 when it has none.
long long row_count(DbManager& db, const std::string& table);

// Whether the lock can be taken within a few seconds, and the connection is then outside any
// transaction. A held lock ends the whole run: nothing later could take it either.
bool free_and_outside_transactions(DbManager& db);

// The next command of each kind works on the connection a fault left behind and, in file
// mode, is durable: the program ends (the connection closes) and a separate connection finds
// the changes in the file. Adds a failure and answers false otherwise.
bool next_commands_work(Scene& scene);

}  // namespace gridlark::test
