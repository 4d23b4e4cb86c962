#include "invoke/page/select.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "invoke/commands.h"
#include "invoke/page/first_rows.h"
#include "invoke/page/positions.h"
#include "invoke/page/selection.h"
#include "invoke/sql/json_text.h"
#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"
#include "invoke/worker/spawn.h"

namespace gridlark {

namespace {

constexpr std::string_view kOperators[] = {"=", "<>", "LIKE", ">", "<"};

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    return lower(x) == lower(y);
  });
}

std::string select_list(const SelectArgs& args) {
  std::string sql = "SELECT id, ordinal";
  for (const auto& column : args.columns) {
    sql += ", ";
    sql += quote_identifier(column);
  }
  return sql;
}

std::string from_clause(const SelectArgs& args) {
  return select_list(args) + " FROM " + quote_identifier(args.table);
}

// The page statement; the filter values stand as numbered parameters ?1, ?2, ... so that the
// text the interface sent is never part of the SQL.
std::string where_clause(const SelectArgs& args) {
  std::string sql = " FROM " + quote_identifier(args.table);
  if (args.filters.empty()) {
    sql += " WHERE deleted_at IS NULL";
  } else {
    sql += " WHERE " + filter_conditions(args) + " AND deleted_at IS NULL";
  }
  return sql;
}

// SQLite reads LIMIT and OFFSET as signed 64-bit numbers, and a larger literal as a real
// number that it refuses; the largest signed value says "no bound" and "past the end" as well.
std::uint64_t clamp_to_int64(std::uint64_t n) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<sqlite3_int64>::max());
  return n > kMax ? kMax : n;
}

std::string page_tail(const SelectArgs& args) {
  std::string sql = where_clause(args);
  if (args.order.empty()) {
    sql += " ORDER BY ordinal";
  } else {
    sql += " ORDER BY ";
    bool first = true;
    for (const auto& [column, direction] : args.order) {
      if (!first) sql += ", ";
      first = false;
      sql += quote_identifier(column) + " " + direction;
    }
  }
  if (args.limit > 0) {
    sql += " LIMIT " + std::to_string(clamp_to_int64(args.limit)) + " OFFSET " +
           std::to_string(clamp_to_int64(args.offset));
  }
  return sql;
}

std::string page_sql(const SelectArgs& args) { return select_list(args) + page_tail(args); }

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

  Status operator()(sqlite3_stmt* stmt) {
    if (indexes_.empty() && !args_.columns.empty()) locate(stmt);
    page_.ids.push_back(sqlite3_column_int64(stmt, 0));
    const int ordinal_type = sqlite3_column_type(stmt, 1);
    if (ordinal_type == SQLITE_FLOAT || ordinal_type == SQLITE_INTEGER) {
      page_.stored_ordinals.emplace_back(sqlite3_column_double(stmt, 1));
    } else {
      page_.stored_ordinals.emplace_back(std::nullopt);
    }
    if (page_.ids.size() > 1) page_.data.push_back(',');
    page_.data.push_back('[');
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      const int index = indexes_[i];
      const int type = sqlite3_column_type(stmt, index);
      if (i > 0) page_.data.push_back(',');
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

  void finish() { page_.data.push_back(']'); }

 private:
  void locate(sqlite3_stmt* stmt) {
    const int count = sqlite3_column_count(stmt);
    for (std::size_t i = 0; i < args_.columns.size(); ++i) {
      int found = 2 + static_cast<int>(i);  // where the column stands in the select list
      for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        if (name != nullptr && same_name(name, args_.columns[i])) {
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

void clear(TablePage& page) { page = TablePage{}; }

Status read_page(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                 TablePage& page) {
  StatementHandle stmt;
  if (Status compiled = compile_page_statement(db, page_sql(args), stmt); !compiled) {
    return compiled;
  }
  if (Status bound = bind_filter_values(db, stmt.get(), values); !bound) return bound;
  RowReader reader(args, page);
  if (Status read = step_rows(db, stmt.get(), std::ref(reader)); !read) return read;
  reader.finish();
  return Status::ok();
}

Status count_live(sqlite3* db, const std::string& table, std::int64_t& total) {
  return read_rows(db,
                   "SELECT COUNT(*) FROM " + quote_identifier(table) + " WHERE deleted_at IS NULL;",
                   [&](sqlite3_stmt* stmt) {
                     total = sqlite3_column_int64(stmt, 0);
                     return Status::ok();
                   });
}

// The page's rows by their ids, in the given order: one primary-key lookup per row. Positions
// come from the kept ones.
Status read_rows_by_id(sqlite3* db, const SelectArgs& args, const SheetPositions& kept,
                       const std::vector<sqlite3_int64>& ids, TablePage& page) {
  StatementHandle stmt;
  if (Status compiled = compile_page_statement(db, from_clause(args) + " WHERE id = ?1", stmt);
      !compiled) {
    return compiled;
  }
  RowReader reader(args, page);
  page.ids.reserve(ids.size());
  page.ordinals.reserve(ids.size());
  for (const auto id : ids) {
    const std::size_t before = page.ids.size();
    sqlite3_bind_int64(stmt.get(), 1, id);
    if (Status read = step_rows(db, stmt.get(), std::ref(reader)); !read) return read;
    const std::int64_t position = kept.position_of(id);
    // An id that names no row, or no live one, means the kept positions are stale.
    if (page.ids.size() != before + 1 || position == 0) {
      return Status::error("kept positions are stale");
    }
    page.ordinals.push_back(static_cast<double>(position));
  }
  reader.finish();
  return Status::ok();
}

// The page's slice [first, last) of `size` selected rows.
std::pair<std::size_t, std::size_t> page_slice(const SelectArgs& args, std::size_t size) {
  const auto count = static_cast<std::uint64_t>(size);
  // Without a limit the whole selection is answered and the offset has no effect.
  const std::uint64_t first = args.limit > 0 ? std::min(args.offset, count) : 0;
  const std::uint64_t last = args.limit > 0 ? first + std::min(args.limit, count - first) : count;
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
}

// The default-order page's ids straight from the kept ones, without scanning past `offset`.
std::vector<sqlite3_int64> kept_page_ids(const SelectArgs& args, const SheetPositions& kept) {
  const auto [first, last] = page_slice(args, kept.ordered_ids.size());
  return {kept.ordered_ids.begin() + static_cast<std::ptrdiff_t>(first),
          kept.ordered_ids.begin() + static_cast<std::ptrdiff_t>(last)};
}

// The query plan's steps, to tell whether two statements walk the rows the same way.
Status plan_of(sqlite3* db, const std::string& sql, const std::vector<std::string>& values,
               std::vector<std::string>& steps) {
  StatementHandle stmt;
  if (Status compiled = compile_page_statement(db, "EXPLAIN QUERY PLAN " + sql, stmt); !compiled) {
    return compiled;
  }
  if (Status bound = bind_filter_values(db, stmt.get(), values); !bound) return bound;
  return step_rows(db, stmt.get(), [&](sqlite3_stmt* row) {
    const auto* detail = sqlite3_column_text(row, 3);
    steps.emplace_back(detail != nullptr ? reinterpret_cast<const char*>(detail) : "");
    return Status::ok();
  });
}

// A sorted or filtered page in two steps: first its ids alone (the sort then carries only the
// key and the id instead of every requested cell), then its rows by id. The ids statement has
// the page statement's WHERE, ORDER BY and bounds; it is used only when SQLite walks both the
// same way, so rows with equal sort keys come in the same order as the page statement gives.
Status read_sorted_page(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                        const SheetPositions& kept, TablePage& page, bool& used) {
  used = false;
  // Without a limit every selected row is answered anyway.
  if (args.limit == 0) return Status::ok();
  const std::string full = page_sql(args);
  const std::string ids_sql = "SELECT id" + page_tail(args);
  std::vector<std::string> full_plan;
  std::vector<std::string> ids_plan;
  if (Status planned = plan_of(db, full, values, full_plan); !planned) return planned;
  if (Status planned = plan_of(db, ids_sql, values, ids_plan); !planned) return planned;
  if (full_plan != ids_plan) return Status::ok();
  StatementHandle stmt;
  if (Status compiled = compile_page_statement(db, ids_sql, stmt); !compiled) return compiled;
  if (Status bound = bind_filter_values(db, stmt.get(), values); !bound) return bound;
  std::vector<sqlite3_int64> ids;
  if (Status read = step_rows(db, stmt.get(),
                              [&](sqlite3_stmt* row) {
                                ids.push_back(sqlite3_column_int64(row, 0));
                                return Status::ok();
                              });
      !read) {
    return read;
  }
  used = true;
  return read_rows_by_id(db, args, kept, ids, page);
}

struct IndexKey {
  std::string name;
  bool descending = false;
  std::string collation;
};

// The key columns of an index, in order.
Status index_keys(sqlite3* db, const std::string& index, std::vector<IndexKey>& keys) {
  keys.clear();
  return read_rows(
      db,
      "SELECT name, desc, coll FROM pragma_index_xinfo(" + quote_literal(index) + ") WHERE key = 1",
      [&](sqlite3_stmt* row) {
        const auto* name = sqlite3_column_text(row, 0);
        const auto* collation = sqlite3_column_text(row, 2);
        keys.push_back(
            IndexKey{name != nullptr ? reinterpret_cast<const char*>(name) : "",
                     sqlite3_column_int(row, 1) != 0,
                     collation != nullptr ? reinterpret_cast<const char*>(collation) : ""});
        return Status::ok();
      });
}

// Whether `index` orders by `column` alone, ascending, under the BINARY collation, so that
// rows with equal values follow each other by id.
Status orders_by_alone(sqlite3* db, const std::string& index, std::string_view column,
                       bool& answer) {
  std::vector<IndexKey> keys;
  if (Status read = index_keys(db, index, keys); !read) return read;
  answer = keys.size() == 1 && same_name(keys[0].name, column) && !keys[0].descending &&
           same_name(keys[0].collation, "BINARY");
  return Status::ok();
}

// The index that a plan step "SCAN <t> USING [COVERING] INDEX <i>" or "SEARCH <t> USING
// [COVERING] INDEX <i> (...)" walks, with the step's condition ("" for a scan); nullopt for any
// other step.
std::optional<std::pair<std::string, std::string>> walked_index(const SelectArgs& args,
                                                                const std::string& step) {
  for (const char* how : {"SCAN ", "SEARCH "}) {
    std::string head = how + args.table + " USING INDEX ";
    if (step.rfind(head, 0) != 0) head = how + args.table + " USING COVERING INDEX ";
    if (step.rfind(head, 0) != 0) continue;
    const std::string rest = step.substr(head.size());
    const std::size_t space = rest.find(" (");
    if (space == std::string::npos) return std::pair{rest, std::string()};
    return std::pair{rest.substr(0, space), rest.substr(space + 1)};
  }
  return std::nullopt;
}

// How the plain page statement orders rows with equal sort keys, read from its query plan. A
// temporary sort fed in id order (a scan of the table, or a search of the deleted_at index)
// keeps them by ascending id: with a LIMIT its sorter numbers the rows it receives. A walk of
// the sort column's own index gives them in the walk's direction. nullopt for any other plan.
Status plain_tie_order(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& plan,
                       std::optional<TieOrder>& out) {
  out.reset();
  const std::string column = args.order.empty() ? "ordinal" : args.order.begin()->first;
  const bool descending = !args.order.empty() && args.order.begin()->second == "desc";
  if (plan.size() == 2 && plan[1] == "USE TEMP B-TREE FOR ORDER BY") {
    if (args.limit == 0) return Status::ok();
    bool in_id_order = plan[0] == "SCAN " + args.table;
    const auto walked = walked_index(args, plan[0]);
    if (walked && walked->second == "(deleted_at=?)") {
      if (Status checked = orders_by_alone(db, walked->first, "deleted_at", in_id_order);
          !checked) {
        return checked;
      }
    }
    if (in_id_order) out = TieOrder::ascending_id;
    return Status::ok();
  }
  if (plan.size() != 1) return Status::ok();
  const auto walked = walked_index(args, plan[0]);
  // An equality on the column leaves the walk's direction open.
  if (!walked || walked->second.find('=') != std::string::npos) return Status::ok();
  bool alone = false;
  if (Status checked = orders_by_alone(db, walked->first, column, alone); !checked) return checked;
  if (alone) out = descending ? TieOrder::descending_id : TieOrder::ascending_id;
  return Status::ok();
}

// The kept selection of a sorted or filtered request, built when none is kept that gives rows
// with equal sort keys in the order of the plain statement (`ties`, nullopt when the plan does
// not tell); nullptr when there is none to use (a sort that SQLite must do itself).
Status kept_selection(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                      KeptSheet& sheet, std::optional<TieOrder> ties, KeptSelection*& out) {
  out = nullptr;
  const auto usable = [&](const KeptSelection& kept) {
    return !kept.has_ties || (ties && *ties == kept.ties);
  };
  KeptSelection* selection = sheet.find_selection(selection_key(args, values));
  if (selection == nullptr || (!usable(*selection) && ties)) {
    KeptSelection built;
    bool done = false;
    if (Status read = build_selection(db, args, values, sheet.positions,
                                      ties.value_or(TieOrder::ascending_id), built, done);
        !read) {
      return read;
    }
    if (!done) return Status::ok();
    selection = &sheet.keep_selection(std::move(built));
  }
  if (usable(*selection)) out = selection;
  return Status::ok();
}

// Positions of the page's rows from the kept ones.
Status kept_positions_of(const SheetPositions& kept, TablePage& page) {
  page.ordinals.reserve(page.ids.size());
  for (const auto id : page.ids) {
    const std::int64_t position = kept.position_of(id);
    if (position == 0) return Status::error("kept positions are stale");
    page.ordinals.push_back(static_cast<double>(position));
  }
  return Status::ok();
}

// The largest page end (offset + limit) that a new sort answers without its selection: a walk
// of an index passes that many rows, a pass that keeps the best rows keeps as many.
constexpr std::uint64_t kFirstPageRows = 10000;
// A walk that may pass more rows than this, the deleted ones counted, is left to the selection.
constexpr std::uint64_t kFirstPageWalk = 20000;

// The first pages of a new sort without filters, before its selection is built: the plain
// statement itself when its plan walks an index in the page order (it stops at the page's
// end), or else the best rows of one pass over the sort column. Declines (`used` false) a
// request that neither answers as the selection would.
Status read_first_page(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                       const SheetPositions& kept, const std::vector<std::string>& plan,
                       std::optional<TieOrder> ties, TablePage& page, SelectPath& path,
                       bool& used) {
  used = false;
  if (!args.filters.empty() || args.limit == 0 || args.order.size() != 1) return Status::ok();
  // Compared without the sum first, which wraps for bounds near the top of the 64-bit range.
  if (args.limit > kFirstPageRows || args.offset > kFirstPageRows - args.limit) return Status::ok();
  const std::uint64_t end = args.offset + args.limit;
  // One step and no sort of SQLite's own: the rows come in the page order.
  if (plan.size() == 1 && end + kept.deleted.size() <= kFirstPageWalk) {
    if (Status read = read_page(db, args, values, page); !read) return read;
    if (Status placed = kept_positions_of(kept, page); !placed) return placed;
    path = SelectPath::first_page_statement;
    used = true;
    return Status::ok();
  }
  if (!ties) return Status::ok();
  const auto& [column, direction] = *args.order.begin();
  bool by_bytes = false;
  if (Status checked = sorts_by_bytes(db, args.table, column, by_bytes); !checked) return checked;
  if (!by_bytes) return Status::ok();
  const bool descending = direction == "desc";
  std::vector<sqlite3_int64> ids;
  bool walked = false;
  // The sort column's own index, walked without looking at the rows (the kept positions tell
  // the live ones), where SQLite would search the deleted_at index and sort.
  const std::string walk_sql = "SELECT id, " + quote_identifier(column) + " FROM " +
                               quote_identifier(args.table) + " ORDER BY " +
                               quote_identifier(column) + " " + direction;
  std::vector<std::string> walk_plan;
  if (Status planned = plan_of(db, walk_sql, {}, walk_plan); !planned) return planned;
  if (walk_plan.size() == 1) {
    const auto index = walked_index(args, walk_plan[0]);
    bool alone = false;
    if (index && index->second.empty()) {
      if (Status checked = orders_by_alone(db, index->first, column, alone); !checked) {
        return checked;
      }
    }
    if (alone) {
      if (Status found = first_ids_by_walk(db, walk_sql, descending, *ties, kept,
                                           static_cast<std::size_t>(end), ids, walked);
          !found) {
        return found;
      }
    }
  }
  path = walked ? SelectPath::first_page_index : SelectPath::first_page_top;
  if (!walked) {
    if (Status found = first_sorted_ids(db, args.table, column, descending, *ties, kept,
                                        static_cast<std::size_t>(end), ids);
        !found) {
      return found;
    }
  }
  const std::size_t first = std::min(static_cast<std::size_t>(args.offset), ids.size());
  ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(first));
  used = true;
  return read_rows_by_id(db, args, kept, ids, page);
}

// A sorted or filtered page cut from what its sort and filter select, kept for the next pages
// of the same request: a slice on every page once it is built. The first pages of a new sort
// come before it (read_first_page), and `wanted` then asks for it to be built after the answer.
Status read_selection_page(sqlite3* db, const SelectArgs& args,
                           const std::vector<std::string>& values, KeptSheet& sheet,
                           TablePage& page, SelectPath& path, bool& wanted, bool& used) {
  used = false;
  if (args.order.size() > 1) return Status::ok();
  std::vector<std::string> plan;
  if (Status planned = plan_of(db, page_sql(args), values, plan); !planned) return planned;
  std::optional<TieOrder> ties;
  if (Status read = plain_tie_order(db, args, plan, ties); !read) return read;
  if (sheet.find_selection(selection_key(args, values)) == nullptr) {
    if (Status read =
            read_first_page(db, args, values, sheet.positions, plan, ties, page, path, used);
        !read) {
      return read;
    }
    if (used) {
      page.filtered_total = page.total;
      wanted = true;
      return Status::ok();
    }
  }
  KeptSelection* selection = nullptr;
  if (Status kept = kept_selection(db, args, values, sheet, ties, selection); !kept) return kept;
  if (selection == nullptr) return Status::ok();
  const auto [first, last] = page_slice(args, selection->size());
  const std::vector<sqlite3_int64> ids = selection->slice(first, last, sheet.positions);
  page.filtered_total = static_cast<std::int64_t>(selection->size());
  path = SelectPath::kept_selection;
  used = true;
  return read_rows_by_id(db, args, sheet.positions, ids, page);
}

Status select_with_kept(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                        TablePage& page, SelectPath& path, bool& filtered_known, bool& wanted) {
  filtered_known = false;
  KeptSheet scratch;
  KeptSheet* sheet = nullptr;
  if (Status found = current_sheet(db, args.table, scratch, sheet); !found) return found;
  const SheetPositions& kept = sheet->positions;
  page.total = kept.live_count();
  if (args.filters.empty() && args.order.empty()) {
    path = SelectPath::kept_ids;
    return read_rows_by_id(db, args, kept, kept_page_ids(args, kept), page);
  }
  bool selected = false;
  if (Status read = read_selection_page(db, args, values, *sheet, page, path, wanted, selected);
      !read) {
    return read;
  }
  if (selected) {
    filtered_known = true;
    return Status::ok();
  }
  bool two_steps = false;
  if (Status read = read_sorted_page(db, args, values, kept, page, two_steps); !read) return read;
  path = two_steps ? SelectPath::kept_sorted_ids : SelectPath::kept_positions;
  if (two_steps) return Status::ok();
  if (Status read = read_page(db, args, values, page); !read) return read;
  return kept_positions_of(kept, page);
}

// How many live rows the filters let through: what the pager pages by, while `total` still
// counts the whole sheet.
Status count_filtered(sqlite3* db, const SelectArgs& args, const std::vector<std::string>& values,
                      TablePage& page) {
  if (args.filters.empty()) {
    page.filtered_total = page.total;
    return Status::ok();
  }
  StatementHandle stmt;
  if (Status compiled = compile_page_statement(db, "SELECT COUNT(*)" + where_clause(args), stmt);
      !compiled) {
    return compiled;
  }
  if (Status bound = bind_filter_values(db, stmt.get(), values); !bound) return bound;
  return step_rows(db, stmt.get(), [&](sqlite3_stmt* row) {
    page.filtered_total = sqlite3_column_int64(row, 0);
    return Status::ok();
  });
}

}  // namespace

Status check_select_request(const SelectArgs& args, std::vector<std::string>& values) {
  values.clear();
  for (const auto& filter : args.filters) {
    if (std::find(std::begin(kOperators), std::end(kOperators), filter.op) ==
        std::end(kOperators)) {
      return Status::error("invalid filter operator: " + filter.op);
    }
    auto content = unquote_literal(filter.value);
    if (!content) return Status::error("invalid filter value: " + filter.value);
    values.push_back(std::move(*content));
  }
  for (const auto& [column, direction] : args.order) {
    if (direction != "asc" && direction != "desc") {
      return Status::error("invalid sort direction: " + direction);
    }
  }
  return Status::ok();
}

Status select_page_plain(sqlite3* db, const SelectArgs& args, TablePage& page) {
  clear(page);
  std::vector<std::string> values;
  if (Status checked = check_select_request(args, values); !checked) return checked;
  if (Status counted = count_live(db, args.table, page.total); !counted) return counted;
  if (Status read = read_page(db, args, values, page); !read) return read;
  std::unordered_map<sqlite3_int64, std::size_t> slot;
  slot.reserve(page.ids.size());
  for (std::size_t i = 0; i < page.ids.size(); ++i) slot.emplace(page.ids[i], i);
  page.ordinals.assign(page.ids.size(), 0.0);
  if (Status counted = count_filtered(db, args, values, page); !counted) return counted;
  return read_rows(db,
                   "SELECT id, ROW_NUMBER() OVER (ORDER BY ordinal ASC, id ASC) AS ordinal_id "
                   "FROM " +
                       quote_identifier(args.table) + " WHERE deleted_at IS NULL",
                   [&](sqlite3_stmt* stmt) {
                     const auto it = slot.find(sqlite3_column_int64(stmt, 0));
                     if (it != slot.end())
                       page.ordinals[it->second] = sqlite3_column_double(stmt, 1);
                     return Status::ok();
                   });
}

Status select_page(sqlite3* db, const SelectArgs& args, TablePage& page, SelectPath* path,
                   bool* build_after) {
  clear(page);
  if (build_after != nullptr) *build_after = false;
  std::vector<std::string> values;
  if (Status checked = check_select_request(args, values); !checked) return checked;
  SelectPath taken = SelectPath::plain;
  bool filtered_known = false;
  bool wanted = false;
  if (select_with_kept(db, args, values, page, taken, filtered_known, wanted) &&
      (filtered_known || count_filtered(db, args, values, page))) {
    if (path != nullptr) *path = taken;
    // Inside an open transaction nothing is kept, so there is nothing to build.
    if (wanted && sqlite3_get_autocommit(db) != 0) {
      const bool start = want_selection(db, WantedSelection{args, std::move(values)});
      if (build_after != nullptr) *build_after = start;
    }
    return Status::ok();
  }
  if (path != nullptr) *path = SelectPath::plain;
  return select_page_plain(db, args, page);
}

Status build_wanted_selection(sqlite3* db) {
  std::optional<WantedSelection> wanted = take_wanted_selection(db);
  if (!wanted || sqlite3_get_autocommit(db) == 0) return Status::ok();
  const SelectArgs& args = wanted->args;
  KeptSheet scratch;
  KeptSheet* sheet = nullptr;
  if (Status found = current_sheet(db, args.table, scratch, sheet); !found) return found;
  std::vector<std::string> plan;
  if (Status planned = plan_of(db, page_sql(args), wanted->values, plan); !planned) {
    return planned;
  }
  std::optional<TieOrder> ties;
  if (Status read = plain_tie_order(db, args, plan, ties); !read) return read;
  KeptSelection* selection = nullptr;
  return kept_selection(db, args, wanted->values, *sheet, ties, selection);
}

std::string respond_select_page(const TablePage& page) {
  std::string json;
  json.reserve(page.data.size() + page.ids.size() * 48 + 64);
  json.append("{\"total\":");
  json.append(std::to_string(page.total));
  json.append(",\"data\":");
  json.append(page.data);
  json.append(",\"ids\":[");
  for (std::size_t i = 0; i < page.ids.size(); ++i) {
    if (i > 0) json.push_back(',');
    json.append(std::to_string(page.ids[i]));
  }
  json.append("],\"ordinals\":[");
  for (std::size_t i = 0; i < page.ordinals.size(); ++i) {
    if (i > 0) json.push_back(',');
    append_json_double(json, page.ordinals[i]);
  }
  json.append("],\"storedOrdinals\":[");
  for (std::size_t i = 0; i < page.stored_ordinals.size(); ++i) {
    if (i > 0) json.push_back(',');
    if (page.stored_ordinals[i]) {
      append_json_double(json, *page.stored_ordinals[i]);
    } else {
      json.append("null");
    }
  }
  json.append("],\"filteredTotal\":");
  json.append(std::to_string(page.filtered_total));
  json.append("}");
  return json;
}

Answer invoke_select(DbManager& db, const SelectArgs& args) {
  TablePage page;
  std::vector<std::string> values;
  // A refused operator, direction or value is answered before the lock is taken.
  if (Status checked = check_select_request(args, values); !checked) {
    return Answer::reject(checked.message());
  }
  bool build_after = false;
  {
    auto locked = db.conn->lock();
    if (Status selected = select_page(locked.db(), args, page, nullptr, &build_after); !selected) {
      return Answer::reject(selected.message());
    }
  }
  if (build_after) {
    // A worker, so that the build waits for the commands that come meanwhile (the next page
    // of the same sort among them, which then finds it done or answers as the first did).
    // Without one the wish is dropped: the next pages answer as the first did, and a deep one
    // builds the selection itself.
    const ConnectionHandle conn = db.conn;
    if (!try_spawn_worker([conn] {
          auto locked = conn->lock_for_worker();
          (void)build_wanted_selection(locked.db());
        })) {
      auto locked = conn->lock();
      (void)take_wanted_selection(locked.db());
    }
  }
  return Answer::json(respond_select_page(page));
}

}  // namespace gridlark
