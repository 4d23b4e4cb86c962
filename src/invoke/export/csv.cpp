#include "invoke/export/csv.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "common/nul_check.h"
#include "db_manager/database_files.h"
#include "invoke/commands.h"
#include "invoke/export/file.h"
#include "invoke/export/running_exports.h"
#include "invoke/export/target_guard.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"
#include "invoke/worker/background_error.h"
#include "invoke/worker/spawn.h"

namespace gridlark {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kFinishEvent = "emit-finish";
constexpr const char* kStoppedText = "the export was stopped because the program is ending";

bool is_upper_utf8(std::string_view text) {
  constexpr std::string_view kUtf8 = "UTF-8";
  if (text.size() != kUtf8.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kUtf8[i]) return false;
  }
  return true;
}

// Bytes that force quoting when not every value is quoted.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> table{};
  table[static_cast<unsigned char>(',')] = true;
  table[static_cast<unsigned char>('"')] = true;
  table[static_cast<unsigned char>('\r')] = true;
  table[static_cast<unsigned char>('\n')] = true;
  return table;
}();

bool needs_quotes(std::string_view value) {
  for (char c : value) {
    if (kNeedsQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

void append_encoded(std::string& out, std::string_view text, encoding::Encoding enc) {
  if (enc == encoding::Encoding::Utf8) {
    out.append(text);
  } else {
    encoding::encode(enc, text, out);
  }
}

// For each requested name, the result column of `SELECT *` that holds it.
Status map_columns(sqlite3_stmt* stmt, const ExportJob& job, std::vector<int>& out) {
  const int count = sqlite3_column_count(stmt);
  out.clear();
  for (const std::string& name : job.columns) {
    std::optional<int> found;
    for (int i = 0; i < count && !found; ++i) {
      const char* column = sqlite3_column_name(stmt, i);
      if (column != nullptr && same_identifier(column, name)) found = i;
    }
    if (!found) return Status::error("no such column in " + job.table + ": " + name);
    out.push_back(*found);
  }
  return Status::ok();
}

// The rows are read with only the requested columns: decoding every column of a wide sheet
// row costs more than writing the few asked for. `SELECT *` is compiled (never stepped) to
// find each requested name as the table spells it; the statement that reads names each
// distinct column once, and `picks` says which of its columns each requested name is.
Status compile_rows_statement(sqlite3* db, const ExportJob& job, StatementHandle& out,
                              std::vector<int>& picks) {
  StatementHandle every;
  if (Status compiled = compile_one(db, export_select_sql(job), every); !compiled) {
    return compiled;
  }
  if (!every) return Status::error(error_text(db, SQLITE_MISUSE));
  std::vector<int> columns;
  if (Status mapped = map_columns(every.get(), job, columns); !mapped) return mapped;
  std::vector<int> selected;
  std::string list;
  picks.clear();
  for (const int column : columns) {
    std::size_t k = 0;
    while (k < selected.size() && selected[k] != column) ++k;
    if (k == selected.size()) {
      selected.push_back(column);
      if (!list.empty()) list += ", ";
      list += quote_identifier(sqlite3_column_name(every.get(), column));
    }
    picks.push_back(static_cast<int>(k));
  }
  // No column asked for: the rows are still counted, one empty line each.
  if (list.empty()) list = "NULL";
  return compile_one(db, export_select_sql(job, list), out);
}

class RowWriter {
 public:
  RowWriter(const ExportJob& job, ExportFile& file, std::vector<int> columns)
      : job_(job), file_(file), columns_(std::move(columns)), values_(columns_.size()) {}

  Status write(sqlite3_stmt* stmt) {
    ++row_;
    // Every value is read before any is written, so a value that is not text leaves no part
    // of its line behind; the longest the line can be is known then as well.
    std::size_t longest = job_.line_ending.size() + columns_.size() * 3;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const int column = columns_[i];
      const int type = sqlite3_column_type(stmt, column);
      if (type == SQLITE_NULL) {
        values_[i] = {};
      } else if (type == SQLITE_TEXT) {
        values_[i] = column_text(stmt, column);
      } else {
        return Status::error("column " + job_.columns[i] + " of row " + std::to_string(row_) +
                             " holds a value that is not text");
      }
      longest += 2 * values_[i].size();
    }
    if (job_.encoding == encoding::Encoding::Utf8) {
      append_utf8_line(file_.buffer(), longest);
    } else {
      // The separators, quotes and line endings are ASCII, which both encoders keep as it is,
      // and the encoders read a malformed sequence cut by a quote or a comma as they read it
      // cut by the end of its value: the line encoded whole gives the bytes of its values
      // encoded one by one.
      line_.clear();
      append_utf8_line(line_, longest);
      encoding::encode(job_.encoding, line_, file_.buffer());
    }
    return file_.flush_if_full();
  }

 private:
  // The same bytes as append_csv_value gives for UTF-8, written through a pointer into room
  // made once per line.
  void append_utf8_line(std::string& out, std::size_t longest) {
    const std::size_t start = out.size();
    out.resize(start + longest);
    char* at = out.data() + start;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (i > 0) *at++ = ',';
      const std::string_view value = values_[i];
      const bool quoted = job_.quote_all || needs_quotes(value);
      if (quoted) *at++ = '"';
      const char* from = value.data();
      const char* end = from + value.size();
      // An empty value may have no storage at all (a NULL), which memchr must not be given.
      while (quoted && from != end) {
        const void* hit = std::memchr(from, '"', static_cast<std::size_t>(end - from));
        if (hit == nullptr) break;
        const char* quote = static_cast<const char*>(hit);
        at = std::copy(from, quote + 1, at);
        *at++ = '"';
        from = quote + 1;
      }
      at = std::copy(from, end, at);
      if (quoted) *at++ = '"';
    }
    at = std::copy(job_.line_ending.begin(), job_.line_ending.end(), at);
    out.resize(static_cast<std::size_t>(at - out.data()));
  }

  const ExportJob& job_;
  ExportFile& file_;
  std::vector<int> columns_;
  std::vector<std::string_view> values_;
  std::string line_;
  std::uint64_t row_ = 0;
};

// Runs the select and writes every row; the caller holds the connection lock.
Status write_rows(sqlite3* db, const ExportJob& job, ExportFile& file) {
  StatementHandle stmt;
  std::vector<int> picks;
  if (Status compiled = compile_rows_statement(db, job, stmt, picks); !compiled) return compiled;
  if (!stmt) return Status::error(error_text(db, SQLITE_MISUSE));
  RowWriter writer(job, file, std::move(picks));
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    if (export_stop_requested()) return Status::error(kStoppedText);
    if (Status written = writer.write(stmt.get()); !written) return written;
  }
  if (rc != SQLITE_DONE) return Status::error(error_text(db, rc));
  return Status::ok();
}

void emit_finish(EventSink* window) {
  if (window != nullptr) window->emit(kFinishEvent, "null");
}

}  // namespace

ExportJob resolve_export(const ExportArgs& args) {
  ExportJob job;
  job.filename = args.filename;
  job.table = args.table;
  job.columns = args.columns;
  job.limit = args.limit;
  job.offset = args.offset;
  const std::string encoding_text = args.encoding.value_or("UTF-8");
  if (encoding_text == "Shift-JIS") {
    job.encoding = encoding::Encoding::ShiftJis;
  } else if (encoding_text == "EUC-JP") {
    job.encoding = encoding::Encoding::EucJp;
  } else {
    job.encoding = encoding::Encoding::Utf8;
  }
  job.write_bom = args.bom.value_or(true) && is_upper_utf8(encoding_text);
  job.quote_all = args.quote_all.value_or(true);
  const std::string line_ending = args.line_ending.value_or("");
  if (line_ending == "\\n") {
    job.line_ending = "\n";
  } else if (line_ending == "\\r") {
    job.line_ending = "\r";
  } else {
    job.line_ending = "\r\n";
  }
  job.all = args.all.value_or(false);
  if (!job.all) job.ids = args.ids;
  return job;
}

std::string export_select_sql(const ExportJob& job, std::string_view select_list) {
  // "+deleted_at" keeps the planner off the deleted_at index: with it, nearly every row
  // matches and the whole sheet would go through a temporary sort, whose memory grows with the
  // row count; the ordinal index (with the rowid id) gives the sheet order directly.
  if (job.ids) {
    // The ids come as a JSON array of numbers (nothing but digits and signs reach the text);
    // the join keeps their order and leaves out rows deleted since.
    std::string list = "[";
    for (std::size_t i = 0; i < job.ids->size(); ++i) {
      if (i > 0) list += ',';
      list += std::to_string((*job.ids)[i]);
    }
    list += ']';
    const std::string table = quote_identifier(job.table);
    return "SELECT " + std::string(select_list) + " FROM " + table +
           " JOIN (SELECT key AS export_position, value AS export_id FROM json_each('" + list +
           "')) ON " + table + ".id = export_id WHERE " + table +
           ".deleted_at IS NULL ORDER BY export_position";
  }
  std::string sql = "SELECT " + std::string(select_list) + " FROM " + quote_identifier(job.table) +
                    " WHERE +deleted_at IS NULL ORDER BY ordinal ASC, id ASC";
  // A limit of 0 means every row, as the page query treats it.
  if (!job.all && job.limit != 0) {
    sql += limit_offset_clause(job.limit, job.offset);
  }
  return sql;
}

void append_csv_value(std::string& out, std::string_view value, bool quote_all,
                      encoding::Encoding enc) {
  if (!quote_all && !needs_quotes(value)) {
    append_encoded(out, value, enc);
    return;
  }
  out.push_back('"');
  // The quote character is ASCII in every encoding written, so the value is encoded in the
  // pieces between its quotes and each quote is written doubled.
  std::size_t start = 0;
  for (std::size_t quote = value.find('"'); quote != std::string_view::npos;
       quote = value.find('"', start)) {
    append_encoded(out, value.substr(start, quote - start), enc);
    out.append("\"\"");
    start = quote + 1;
  }
  append_encoded(out, value.substr(start), enc);
  out.push_back('"');
}

void export_worker(ConnectionHandle conn, WindowRef window, ExportJob job) {
  const auto fail = [&](const Status& failure) {
    if (window) report_background_error(*window, job.table, job.filename, failure.message());
    emit_finish(window.get());
  };

  // Looked at before the target is even opened: closing a descriptor of the working database
  // file would drop the locks that SQLite holds on it.
  std::string database;
  {
    LockedConnection locked = conn->lock_for_worker();
    database = database_file_name(locked.db());
  }
  if (Status refused = refuse_protected_target(job.filename, database); !refused) {
    return fail(refused);
  }

  RunningExport running;
  Result<ExportFile> created = ExportFile::create(job.filename);
  if (!created) return fail(created.status());
  ExportFile file = std::move(created).value();
  running.track(file.temporary_path());
  if (job.write_bom) {
    file.buffer().append(kByteOrderMark);
    if (Status written = file.flush(); !written) return fail(written);
  }

  Status outcome = Status::ok();
  {
    LockedConnection locked = conn->lock_for_worker();
    outcome =
        export_stop_requested() ? Status::error(kStoppedText) : write_rows(locked.db(), job, file);
    // Again before the target is replaced, under the lock: a switch may have made the target a
    // file of the working database meanwhile, or an import may have opened it.
    if (outcome) outcome = refuse_protected_target(job.filename, database_file_name(locked.db()));
    if (outcome) outcome = file.commit();
    if (outcome) {
      // Sent while the lock is still held: every byte is in the file by now.
      emit_finish(window.get());
      return;
    }
  }
  const Status reported = file.failure(outcome);
  // The lock is free here; the temporary file goes with `file`.
  file = ExportFile{};
  fail(reported);
}

Answer invoke_export(DbManager& db, WindowRef window, const ExportArgs& args) {
  // Refused before the worker starts: the system would create the path cut at the NUL.
  if (Status clean = refuse_nul(args.filename); !clean) return Answer::from(clean);
  ExportJob job = resolve_export(args);
  // An export that runs out of memory still ends with "emit-finish", which the page waits for.
  auto out_of_memory = [window, table = job.table, file = job.filename] {
    if (window) report_background_error(*window, table, file, "out of memory");
    emit_finish(window.get());
  };
  spawn_worker(
      [conn = db.conn, window = std::move(window), job = std::move(job)]() mutable {
        export_worker(std::move(conn), std::move(window), std::move(job));
      },
      std::move(out_of_memory));
  return Answer::null();
}

}  // namespace gridlark
