#include "invoke/page_positions.h"

#include <algorithm>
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
  const auto it =
      std::lower_bound(by_id.begin(), by_id.end(), id,
                       [](const auto& entry, sqlite3_int64 v) { return entry.first < v; });
  return (it != by_id.end() && it->first == id) ? it->second : 0;
}

Status build_positions(sqlite3* db, std::string_view table, SheetPositions& out) {
  out.ordered_ids.clear();
  out.by_id.clear();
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
  // Imported and new sheets are mostly in id order already, which the sort handles quickly.
  std::sort(out.by_id.begin(), out.by_id.end());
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
