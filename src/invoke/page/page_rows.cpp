/*
 * Fills a TablePage from SQLite rows: read_page steps the page statement once, and read_rows_by_id
 * runs a one-row lookup for each wanted id. Both feed the same RowReader, which appends each row's
 * id, stored ordinal and cells as a JSON array. Positions come from SheetPositions, either inside
 * read_rows_by_id or through add_positions for read_page's rows, and an id without a position
 * fails as stale. page_slice turns limit and offset into bounds within a kept selection.
 */
#include "invoke/page/page_rows.h"

#include <algorithm>
#include <optional>

#include "invoke/page/page_statement.h"
#include "invoke/sql/json_text.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// Only called for types RowReader rejects, since NULL and TEXT are handled before it, so every
// other type is named "Blob".
const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    default:
      return "Blob";
  }
}

// Reads result rows into the page: the id, the stored ordinal and the requested cells, each
// cell found by its name in the result as the first column of that name.
class RowReader {
 public:
  RowReader(const SelectArgs& args, TablePage& page) : args_(args), page_(page) {
    page_.data = "[";
  }

  // Called by step_rows once per result row; column 0 must be the id and column 1 the ordinal, as
  // select_list puts them. The cell indexes are located at the first row and reused for every
  // later one.
  Status operator()(sqlite3_stmt* stmt) {
    if (indexes_.empty() && !args_.columns.empty()) locate(stmt);
    page_.ids.push_back(sqlite3_column_int64(stmt, 0));
    const int ordinal_type = sqlite3_column_type(stmt, 1);
    // A NULL or text ordinal gives no stored ordinal, which respond_select_page writes as null.
    if (ordinal_type == SQLITE_FLOAT || ordinal_type == SQLITE_INTEGER) {
      page_.stored_ordinals.emplace_back(sqlite3_column_double(stmt, 1));
    } else {
      page_.stored_ordinals.emplace_back(std::nullopt);
    }
    // This row's id is already pushed, so a size above 1 means an earlier row needs a separator.
    if (page_.ids.size() > 1) page_.data.push_back(',');
    page_.data.push_back('[');
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      const int index = indexes_[i];
      const int type = sqlite3_column_type(stmt, index);
      if (i > 0) page_.data.push_back(',');
      // A NULL cell is answered as an empty string; a cell of any other non-text type fails the
      // whole read, leaving the page half-written for the caller to discard.
      if (type == SQLITE_NULL) {
        page_.data.append("\"\"");
      } else if (type == SQLITE_TEXT) {
        append_json_string(page_.data, column_text(stmt, index));
      } else {
        return Status::error(std::string("Invalid column type ") + type_name(type) +
                             " at index: " + std::to_string(index) + ", name: " + args_.columns[i]);
      }
    }
    page_.data.push_back(']');
    return Status::ok();
  }

  // Closes the array opened by the constructor; must follow the last row, and with no rows gives
  // "[]".
  void finish() { page_.data.push_back(']'); }

 private:
  // Each requested column takes the first result column with the same identifier, else its place
  // 2+i in the select list. For columns {"x", "ordinal"}, "x" is found at 2, but "ordinal" matches
  // column 1 first, so it reads the row's ordinal.
  void locate(sqlite3_stmt* stmt) {
    const int count = sqlite3_column_count(stmt);
    for (std::size_t i = 0; i < args_.columns.size(); ++i) {
      int found = 2 + static_cast<int>(i);  // where the column stands in the select list
      for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        if (name != nullptr && same_identifier(name, args_.columns[i])) {
          found = c;
          break;
        }
      }
      indexes_.push_back(found);
    }
  }

  const SelectArgs& args_;
  TablePage& page_;
  std::vector<int> indexes_;
};

}  // namespace

// Ordinals are left empty here; the caller fills them, as with add_positions.
Result<TablePage> read_page(const LockedConnection& locked, const SelectArgs& args,
                            const std::vector<std::string>& values) {
  auto stmt = compile_page_statement(locked, page_sql(args), values);
  if (!stmt) return stmt.status();
  TablePage page;
  RowReader reader(args, page);
  // std::ref keeps one reader, and with it the located indexes and the page reference, across all
  // rows instead of stepping a copy.
  if (Status read = step_rows(locked.db(), stmt->get(), std::ref(reader)); !read) return read;
  reader.finish();
  return page;
}

Result<TablePage> read_rows_by_id(const LockedConnection& locked, const SelectArgs& args,
                                  const SheetPositions& positions,
                                  const std::vector<sqlite3_int64>& ids) {
  // Compiled once and rebound per id; the lookup does not test deleted_at.
  auto stmt = compile_page_statement(
      locked, select_list(args) + " FROM " + quote_identifier(args.table) + " WHERE id = ?1");
  if (!stmt) return stmt.status();
  TablePage page;
  RowReader reader(args, page);
  page.ids.reserve(ids.size());
  page.ordinals.reserve(ids.size());
  for (const auto id : ids) {
    // Each lookup must add exactly one row; comparing the count before and after detects an id
    // that named no row.
    const std::size_t before = page.ids.size();
    sqlite3_bind_int64(stmt->get(), 1, id);
    if (Status read = step_rows(locked.db(), stmt->get(), std::ref(reader)); !read) return read;
    const std::int64_t position = positions.position_of(id);
    // A row found by the lookup but deleted since the positions were built has position 0, so both
    // cases fail as stale.
    if (page.ids.size() != before + 1 || position == 0) {
      return Status::error("kept positions are stale");
    }
    page.ordinals.push_back(static_cast<double>(position));
  }
  reader.finish();
  return page;
}

Status add_positions(const SheetPositions& positions, TablePage& page) {
  page.ordinals.reserve(page.ids.size());
  for (const auto id : page.ids) {
    const std::int64_t position = positions.position_of(id);
    if (position == 0) return Status::error("kept positions are stale");
    page.ordinals.push_back(static_cast<double>(position));
  }
  return Status::ok();
}

// For 10 rows, offset 8 and limit 5, the slice is [8, 10); with offset 20 it is [10, 10), empty;
// with limit 0 it is [0, 10).
std::pair<std::size_t, std::size_t> page_slice(const SelectArgs& args, std::size_t size) {
  const auto count = static_cast<std::uint64_t>(size);
  // Without a limit the whole selection is answered and the offset has no effect.
  const std::uint64_t first = args.limit > 0 ? std::min(args.offset, count) : 0;
  // first never exceeds count, so count - first cannot wrap.
  const std::uint64_t last = args.limit > 0 ? first + std::min(args.limit, count - first) : count;
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

}  // namespace gridlark
