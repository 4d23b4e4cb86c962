#include "invoke/page_positions.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "invoke/sql_text.h"
#include "invoke/statement_rules.h"

namespace gridlark {

namespace {

// The key under which the store hangs on the connection.
constexpr const char* kClientDataName = "gridlark.page_positions";

// A few sheets are paged at once in practice (the open tabs); a million-row sheet keeps about
// 24 MB, so the store keeps the most recently paged ones only.
constexpr std::size_t kKeptSheets = 4;

struct Stamp {
  sqlite3_int64 total_changes = -1;
  sqlite3_int64 schema_version = -1;
  std::uint64_t forgets = 0;
  bool operator==(const Stamp&) const = default;
};

struct Entry {
  std::string table;
  Stamp stamp;
  SheetPositions positions;
};

struct Store {
  std::uint64_t forgets = 0;
  std::list<Entry> entries;  // most recently used first
};

Store& store_of(sqlite3* db) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(db, kClientDataName));
  if (store != nullptr) return *store;
  auto owned = std::make_unique<Store>();
  store = owned.get();
  // SQLite owns it from here and deletes it when the connection closes.
  sqlite3_set_clientdata(db, kClientDataName, owned.release(),
                         [](void* p) { delete static_cast<Store*>(p); });
  return *store;
}

Status read_stamp(sqlite3* db, const Store& store, Stamp& out) {
  out.total_changes = sqlite3_total_changes64(db);
  out.forgets = store.forgets;
  return read_rows(db, "PRAGMA schema_version", [&](sqlite3_stmt* stmt) {
    out.schema_version = sqlite3_column_int64(stmt, 0);
    return Status::ok();
  });
}

}  // namespace

std::int64_t SheetPositions::position_of(sqlite3_int64 id) const {
  if (!dense.empty()) {
    if (id < dense_base || id - dense_base >= static_cast<sqlite3_int64>(dense.size())) return 0;
    return dense[static_cast<std::size_t>(id - dense_base)];
  }
  const auto it =
      std::lower_bound(by_id.begin(), by_id.end(), id,
                       [](const auto& entry, sqlite3_int64 v) { return entry.first < v; });
  return (it != by_id.end() && it->first == id) ? it->second : 0;
}

namespace {

// One live row as the scan meets it: its sort key (SQLite orders NULL before every number)
// and where the scan met it.
struct LiveRow {
  bool has_ordinal;
  double ordinal;
  sqlite3_int64 id;
  std::uint32_t scanned;
};

// The numbering in SQL, for tables whose ordinals are not all numbers or NULL (a text stored
// through the console sorts after every number, by collation, which only SQLite should decide).
Status build_positions_in_sql(sqlite3* db, std::string_view table, SheetPositions& out) {
  out.ordered_ids.clear();
  out.by_id.clear();
  out.dense.clear();
  const Status read = read_rows(db,
                                "SELECT id FROM " + quote_identifier(table) +
                                    " WHERE deleted_at IS NULL ORDER BY ordinal ASC, id ASC",
                                [&](sqlite3_stmt* stmt) {
                                  out.ordered_ids.push_back(sqlite3_column_int64(stmt, 0));
                                  return Status::ok();
                                });
  if (!read) return read;
  out.by_id.reserve(out.ordered_ids.size());
  for (std::size_t i = 0; i < out.ordered_ids.size(); ++i) {
    out.by_id.emplace_back(out.ordered_ids[i], static_cast<std::int64_t>(i + 1));
  }
  std::sort(out.by_id.begin(), out.by_id.end());
  out.index_densely();
  return Status::ok();
}

}  // namespace

void SheetPositions::index_densely() {
  dense.clear();
  if (by_id.empty() || by_id.size() > UINT32_MAX) return;
  const sqlite3_int64 low = by_id.front().first;
  const sqlite3_int64 high = by_id.back().first;
  // Twice the live count leaves room for deleted rows and gaps of removed ids.
  const auto limit = static_cast<sqlite3_int64>(2 * by_id.size() + 1024);
  if (high - low >= limit) return;
  dense_base = low;
  dense.assign(static_cast<std::size_t>(high - low + 1), 0);
  for (const auto& [id, position] : by_id) {
    dense[static_cast<std::size_t>(id - low)] = static_cast<std::uint32_t>(position);
  }
}

Status build_positions(sqlite3* db, std::string_view table, SheetPositions& out) {
  out.ordered_ids.clear();
  out.by_id.clear();
  out.dense.clear();
  // One pass over the table in rowid order reads only the three fixed columns; sorting in
  // memory is several times faster than letting SQLite sort every live row.
  std::vector<LiveRow> rows;
  bool numeric = true;
  bool ascending = true;
  sqlite3_int64 last_id = 0;
  const Status read = read_rows(
      db, "SELECT id, ordinal FROM " + quote_identifier(table) + " WHERE +deleted_at IS NULL",
      [&](sqlite3_stmt* stmt) {
        const sqlite3_int64 id = sqlite3_column_int64(stmt, 0);
        const int type = sqlite3_column_type(stmt, 1);
        if (type != SQLITE_NULL && type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
          numeric = false;
        }
        if (!rows.empty() && id <= last_id) ascending = false;
        last_id = id;
        rows.push_back(LiveRow{type != SQLITE_NULL, sqlite3_column_double(stmt, 1), id,
                               static_cast<std::uint32_t>(rows.size())});
        return numeric ? Status::ok() : Status::error("ordinal of another type");
      });
  if (!numeric || rows.size() > UINT32_MAX) return build_positions_in_sql(db, table, out);
  if (!read) return read;
  out.by_id.reserve(rows.size());
  for (const auto& row : rows) out.by_id.emplace_back(row.id, 0);
  std::sort(rows.begin(), rows.end(), [](const LiveRow& a, const LiveRow& b) {
    if (a.has_ordinal != b.has_ordinal) return !a.has_ordinal;
    if (a.ordinal != b.ordinal) return a.ordinal < b.ordinal;
    return a.id < b.id;
  });
  out.ordered_ids.reserve(rows.size());
  for (std::size_t p = 0; p < rows.size(); ++p) {
    out.ordered_ids.push_back(rows[p].id);
    out.by_id[rows[p].scanned].second = static_cast<std::int64_t>(p + 1);
  }
  // A table scan meets rows in id order, so the list is sorted already; this is only a guard.
  if (!ascending) std::sort(out.by_id.begin(), out.by_id.end());
  out.index_densely();
  return Status::ok();
}

Status current_positions(sqlite3* db, std::string_view table, SheetPositions& scratch,
                         const SheetPositions*& out) {
  out = nullptr;
  if (sqlite3_get_autocommit(db) == 0) {
    if (Status built = build_positions(db, table, scratch); !built) return built;
    out = &scratch;
    return Status::ok();
  }
  Store& store = store_of(db);
  Stamp now;
  if (Status stamped = read_stamp(db, store, now); !stamped) return stamped;
  for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
    if (it->table != table) continue;
    if (it->stamp == now) {
      store.entries.splice(store.entries.begin(), store.entries, it);
      out = &store.entries.front().positions;
      return Status::ok();
    }
    store.entries.erase(it);
    break;
  }
  Entry entry{std::string(table), now, {}};
  if (Status built = build_positions(db, table, entry.positions); !built) return built;
  // Building reads only, so the stamp read before it still describes the table.
  store.entries.push_front(std::move(entry));
  if (store.entries.size() > kKeptSheets) store.entries.pop_back();
  out = &store.entries.front().positions;
  return Status::ok();
}

void forget_positions(sqlite3* db) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(db, kClientDataName));
  if (store == nullptr) return;
  ++store->forgets;
  store->entries.clear();
}

}  // namespace gridlark
