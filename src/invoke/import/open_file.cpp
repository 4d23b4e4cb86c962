// invoke_open: answers the new sheet's table name at once and imports the file on a worker of
// its own; the interface learns of the import's progress from its events.
#include <utility>

#include <nlohmann/json.hpp>

#include "common/nul_check.h"
#include "invoke/commands.h"
#include "invoke/import/open_worker.h"
#include "invoke/sheet/table_name.h"
#include "invoke/worker/spawn.h"

namespace gridlark {

Answer invoke_open(DbManager& db, WindowRef window, const std::string& file) {
  // Refused before a table name is drawn: the system would open the path cut at the NUL.
  if (Status clean = refuse_nul(file); !clean) return Answer::from(clean);
  std::string table = new_table_name();
  // The worker holds its own copy of the connection handle: it outlives this call.
  spawn_worker([file, table, conn = db.conn, window = std::move(window)] {
    open_worker(file, table, conn, window);
  });
  return Answer::json(nlohmann::json(table).dump());
}

}  // namespace gridlark
