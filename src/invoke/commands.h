// The bodies of the commands, called by the dispatcher with extracted arguments. Each
// answers a JSON result or a rejection text; none throws. The short ones hold the connection
// lock for their whole body; the three that start workers answer once the thread runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "invoke/answer.h"
#include "invoke/command_args.h"
#include "invoke/event_sink.h"

namespace gridlark {

Answer invoke_init();
Answer invoke_open(DbManager& db, WindowRef window, const std::string& file);
Answer invoke_create_sheet(DbManager& db, WindowRef window, std::uint32_t column,
                           std::uint32_t record);
Answer invoke_info(DbManager& db, const std::string& table);
Answer invoke_select(DbManager& db, const SelectArgs& args);
Answer invoke_update(DbManager& db, const std::string& table, const std::vector<std::string>& list);
Answer invoke_remove(DbManager& db, const std::string& table);
Answer invoke_export(DbManager& db, WindowRef window, const ExportArgs& args);
Answer invoke_to_file_base(DbManager& db, const std::string& file);
Answer invoke_to_memory_base(DbManager& db);
Answer invoke_table_name_change(DbManager& db, const std::string& old_name,
                                const std::string& new_name);
// `ticket`: drawn from the connection's stops when the query was sent (0: drawn now), so that
// a stop sent after it ends it even before it runs. `with_changes`: the answer is
// {"rows": [...], "changedTables": [...]} instead of the bare rows, naming every table that
// the statement wrote (inserted, updated or deleted rows of, created, altered or dropped).
Answer invoke_query_console(DbManager& db, const std::string& query, std::uint64_t ticket = 0,
                            bool with_changes = false);
// Stops every console query sent so far, running or waiting; takes no lock and waits for
// nothing, so the command runs at once instead of in turn.
Answer invoke_query_console_stop(DbManager& db);

}  // namespace gridlark
