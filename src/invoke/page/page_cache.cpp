#include "invoke/page/page_cache.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "invoke/sql/statement_rules.h"

namespace gridlark {

namespace {

// The key under which the store hangs on the connection.
constexpr const char* kClientDataName = "gridlark.page_positions";

// A few sheets are paged at once in practice (the open tabs); a million-row sheet keeps about
// 12 MB of positions and 8 MB per sorted selection (a filter in sheet order 0.2 MB), so the store
// keeps the most recently paged sheets only, and for each a few sorts and filters.
constexpr std::size_t kCachedSheets = 4;
constexpr std::size_t kCachedSelections = 4;

struct Stamp {
  sqlite3_int64 total_changes = -1;
  sqlite3_int64 schema_version = -1;
  sqlite3_int64 data_version = -1;
  std::uint64_t forgets = 0;
  bool operator==(const Stamp&) const = default;
};

struct Entry {
  std::string table;
  Stamp stamp;
  SheetCache sheet;
};

// Counted across every connection, so that a generation names one build of positions even
// after a storage switch has replaced the connection and its cache.
std::atomic<std::uint64_t> g_generations{0};

struct Store {
  std::uint64_t forgets = 0;
  std::list<Entry> entries;  // most recently used first
  std::optional<WantedSelection> wanted;
  bool build_started = false;  // a build is on its way, which will take the wish
};

// Null when SQLite has no memory left to take the store on.
Store* store_of(sqlite3* db) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(db, kClientDataName));
  if (store != nullptr) return store;
  auto owned = std::make_unique<Store>();
  store = owned.get();
  // SQLite owns it from here and deletes it when the connection closes, or at once when it
  // cannot record it.
  if (sqlite3_set_clientdata(db, kClientDataName, owned.release(),
                             [](void* p) { delete static_cast<Store*>(p); }) != SQLITE_OK) {
    return nullptr;
  }
  return store;
}

Result<sqlite3_int64> read_integer(sqlite3* db, const char* sql) {
  sqlite3_int64 value = 0;
  Status read = read_rows(db, sql, [&](sqlite3_stmt* stmt) {
    value = sqlite3_column_int64(stmt, 0);
    return Status::ok();
  });
  if (!read) return read;
  return value;
}

Result<Stamp> read_stamp(sqlite3* db, const Store& store) {
  Stamp stamp;
  stamp.total_changes = sqlite3_total_changes64(db);
  stamp.forgets = store.forgets;
  auto schema = read_integer(db, "PRAGMA schema_version");
  if (!schema) return schema.status();
  // Moves when another connection, such as another program on the working file, commits.
  auto data = read_integer(db, "PRAGMA data_version");
  if (!data) return data.status();
  stamp.schema_version = *schema;
  stamp.data_version = *data;
  return stamp;
}

}  // namespace

RowSelection* SheetCache::find_selection(const std::string& key) {
  for (auto it = selections.begin(); it != selections.end(); ++it) {
    if (it->key != key) continue;
    selections.splice(selections.begin(), selections, it);
    return &selections.front();
  }
  return nullptr;
}

RowSelection& SheetCache::keep_selection(RowSelection&& selection) {
  selections.remove_if([&](const RowSelection& kept) { return kept.key == selection.key; });
  selections.push_front(std::move(selection));
  if (selections.size() > kCachedSelections) selections.pop_back();
  return selections.front();
}

Result<SheetCache*> cached_sheet(const LockedConnection& locked, std::string_view table,
                                 SheetCache& scratch) {
  sqlite3* db = locked.db();
  // Inside a transaction, or without the memory to keep them, the positions serve this call
  // alone.
  Store* kept = sqlite3_get_autocommit(db) != 0 ? store_of(db) : nullptr;
  if (kept == nullptr) {
    scratch.selections.clear();
    auto built = build_positions(locked, table);
    if (!built) return built.status();
    scratch.positions = std::move(*built);
    return &scratch;
  }
  Store& store = *kept;
  auto now = read_stamp(db, store);
  if (!now) return now.status();
  for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
    if (it->table != table) continue;
    if (it->stamp == *now) {
      store.entries.splice(store.entries.begin(), store.entries, it);
      return &store.entries.front().sheet;
    }
    store.entries.erase(it);
    break;
  }
  auto built = build_positions(locked, table);
  if (!built) return built.status();
  // Building reads only, so the stamp read before it still describes the table.
  store.entries.push_front(
      Entry{std::string(table), *now, SheetCache{std::move(*built), {}, ++g_generations, {}}});
  if (store.entries.size() > kCachedSheets) store.entries.pop_back();
  return &store.entries.front().sheet;
}

Result<SheetCache*> unchanged_sheet(const LockedConnection& locked, std::string_view table,
                                    std::uint64_t generation) {
  sqlite3* db = locked.db();
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(db, kClientDataName));
  if (store == nullptr || sqlite3_get_autocommit(db) == 0) return nullptr;
  auto now = read_stamp(db, *store);
  if (!now) return now.status();
  for (Entry& entry : store->entries) {
    if (entry.table == table && entry.sheet.generation == generation && entry.stamp == *now) {
      return &entry.sheet;
    }
  }
  return nullptr;
}

Status keep_positions(const LockedConnection& locked, std::string_view table) {
  SheetCache scratch;
  auto cached = cached_sheet(locked, table, scratch);
  return cached ? Status::ok() : cached.status();
}

void forget_positions(const LockedConnection& locked) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(locked.db(), kClientDataName));
  if (store == nullptr) return;
  ++store->forgets;
  store->entries.clear();
}

bool want_selection(const LockedConnection& locked, WantedSelection wanted) {
  Store* kept = store_of(locked.db());
  if (kept == nullptr) return false;
  Store& store = *kept;
  store.wanted = std::move(wanted);
  if (store.build_started) return false;
  store.build_started = true;
  return true;
}

std::optional<WantedSelection> take_wanted_selection(const LockedConnection& locked) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(locked.db(), kClientDataName));
  if (store == nullptr) return std::nullopt;
  return std::exchange(store->wanted, std::nullopt);
}

void selection_build_ended(const LockedConnection& locked) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(locked.db(), kClientDataName));
  if (store != nullptr) store->build_started = false;
}

}  // namespace gridlark
