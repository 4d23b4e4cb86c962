// invoke_export and its worker: a sheet, or one page of it, written as CSV in sheet order.
//
// Lock window: the worker creates its (temporary) file and writes the byte-order mark first,
// then takes the connection lock and keeps it while it selects and writes every row, replaces
// the target and sends "emit-finish"; the rows written are thus one consistent view of the
// table. Before the target is opened, and again before it is replaced, a target that is a file
// of the working database or the file of a running import is refused (see target_guard.h). A
// failure releases the lock first, then removes the temporary file, reports "emit-error" and still
// sends "emit-finish", so the interface's export notice always ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db_manager/db_manager.h"
#include "encoding/encoding.h"
#include "invoke/command_args.h"
#include "invoke/event_sink.h"

namespace gridlark {

// The export's choices with every default applied.
struct ExportJob {
  std::string filename;
  std::string table;
  std::vector<std::string> columns;
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  encoding::Encoding encoding = encoding::Encoding::Utf8;
  bool write_bom = true;
  bool quote_all = true;
  std::string line_ending = "\r\n";
  bool all = false;
  // When `all` is false and these are given: exactly these rows, in this order, each while it
  // is live; limit and offset play no part then.
  std::optional<std::vector<std::int64_t>> ids;
};

// Applies the defaults of absent keys ("UTF-8", BOM, quote all, CR LF, page only) and reads
// the texts: "Shift-JIS" and "EUC-JP" are compared exactly, any other encoding text is UTF-8
// with a BOM only when its upper case is "UTF-8"; `lineEnding` is the escape text "\n" or "\r"
// (a backslash and a letter), anything else CR LF.
ExportJob resolve_export(const ExportArgs& args);

// The one SELECT of the export: `select_list` of the live rows in sheet order, with
// LIMIT/OFFSET for a page, or the live rows among those given by id, in their order.
std::string export_select_sql(const ExportJob& job, std::string_view select_list = "*");

// Appends one value to `out` as the file holds it: quoted as RFC 4180 says (every value when
// `quote_all`, else only values holding a comma, quote, CR or LF; a quote inside doubled),
// then encoded.
void append_csv_value(std::string& out, std::string_view value, bool quote_all,
                      encoding::Encoding encoding);

// The worker body: writes the file, then sends "emit-finish" to every window (and
// "emit-error" before it when the export failed).
void export_worker(ConnectionHandle conn, WindowRef window, ExportJob job);

}  // namespace gridlark
