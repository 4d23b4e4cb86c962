#include "invoke/page/positions.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "invoke/sql/statement_rules.h"
#include "invoke/sql/text.h"

namespace gridlark {

namespace {

// The key under which the store hangs on the connection.
constexpr const char* kClientDataName = "gridlark.page_positions";

// A few sheets are paged at once in practice (the open tabs); a million-row sheet keeps about
// 12 MB of positions and 8 MB per sorted selection (a filter in sheet order 0.2 MB), so the store
// keeps the most recently paged sheets only, and for each a few sorts and filters.
constexpr std::size_t kKeptSheets = 4;
constexpr std::size_t kKeptSelections = 4;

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
  KeptSheet sheet;
};

struct Store {
  std::uint64_t forgets = 0;
  std::list<Entry> entries;  // most recently used first
  std::optional<WantedSelection> wanted;
  bool build_started = false;  // a build that has not taken the wish yet is on its way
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

Status read_integer(sqlite3* db, const char* sql, sqlite3_int64& out) {
  return read_rows(db, sql, [&](sqlite3_stmt* stmt) {
    out = sqlite3_column_int64(stmt, 0);
    return Status::ok();
  });
}

Status read_stamp(sqlite3* db, const Store& store, Stamp& out) {
  out.total_changes = sqlite3_total_changes64(db);
  out.forgets = store.forgets;
  if (Status read = read_integer(db, "PRAGMA schema_version", out.schema_version); !read) {
    return read;
  }
  // Moves when another connection, such as another program on the working file, commits.
  return read_integer(db, "PRAGMA data_version", out.data_version);
}

// SQLite's ORDER BY equality of two ordinals: NULLs tie with each other, numbers by value.
// Any other type counts as a tie, which only makes the answer take a slower way.
bool same_ordinal(sqlite3_stmt* stmt, int previous_type, double previous) {
  const int type = sqlite3_column_type(stmt, 1);
  if (type == SQLITE_NULL || previous_type == SQLITE_NULL) return type == previous_type;
  const bool numbers = (type == SQLITE_INTEGER || type == SQLITE_FLOAT) &&
                       (previous_type == SQLITE_INTEGER || previous_type == SQLITE_FLOAT);
  return !numbers || sqlite3_column_double(stmt, 1) == previous;
}

}  // namespace

std::int64_t SheetPositions::position_of(sqlite3_int64 id) const {
  if (!dense.empty()) {
    // Unsigned, so that ids far apart (the whole 64-bit range) cannot overflow.
    const std::uint64_t slot =
        static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(dense_base);
    return slot < dense.size() ? dense[static_cast<std::size_t>(slot)] : 0;
  }
  const auto it =
      std::lower_bound(by_id.begin(), by_id.end(), id,
                       [](const auto& entry, sqlite3_int64 v) { return entry.first < v; });
  return (it != by_id.end() && it->first == id) ? it->second : 0;
}

void SheetPositions::mark_deleted() {
  deleted_marks.clear();
  if (!deleted.empty()) {
    const std::uint64_t span =
        static_cast<std::uint64_t>(deleted.back()) - static_cast<std::uint64_t>(deleted.front());
    // At most a bit for each of twice the rows: little beside the positions themselves.
    if (span < 2 * static_cast<std::uint64_t>(ordered_ids.size() + deleted.size()) + 65536) {
      deleted_base = deleted.front();
      deleted_marks.assign(static_cast<std::size_t>(span / 64 + 1), 0);
      for (const sqlite3_int64 id : deleted) {
        const std::uint64_t slot =
            static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(deleted_base);
        deleted_marks[static_cast<std::size_t>(slot / 64)] |= std::uint64_t{1} << (slot % 64);
      }
    }
  }
}

void SheetPositions::index_ids() {
  mark_deleted();
  dense.clear();
  by_id.clear();
  if (ordered_ids.empty()) return;
  const auto [low, high] = std::minmax_element(ordered_ids.begin(), ordered_ids.end());
  const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
  // Twice the live count leaves room for deleted rows and gaps of removed ids.
  if (span < 2 * static_cast<std::uint64_t>(ordered_ids.size()) + 1024) {
    dense_base = *low;
    dense.assign(static_cast<std::size_t>(span + 1), 0);
    for (std::size_t p = 0; p < ordered_ids.size(); ++p) {
      const std::uint64_t slot =
          static_cast<std::uint64_t>(ordered_ids[p]) - static_cast<std::uint64_t>(dense_base);
      dense[static_cast<std::size_t>(slot)] = static_cast<std::uint32_t>(p + 1);
    }
    return;
  }
  by_id.reserve(ordered_ids.size());
  for (std::size_t p = 0; p < ordered_ids.size(); ++p) {
    by_id.emplace_back(ordered_ids[p], static_cast<std::uint32_t>(p + 1));
  }
  std::sort(by_id.begin(), by_id.end());
}

Status build_positions(sqlite3* db, std::string_view table, SheetPositions& out) {
  out = SheetPositions{};
  const std::string name = quote_identifier(table);
  // The deleted rows are few and found through the deleted_at index; the sheet order is then
  // a walk of the ordinal index, which holds the ordinal and the id and so never reads the
  // wide rows themselves. Without that index SQLite sorts, with the same result.
  std::vector<sqlite3_int64>& deleted = out.deleted;
  if (Status read = read_rows(db, "SELECT id FROM " + name + " WHERE deleted_at IS NOT NULL",
                              [&](sqlite3_stmt* stmt) {
                                deleted.push_back(sqlite3_column_int64(stmt, 0));
                                return Status::ok();
                              });
      !read) {
    return read;
  }
  std::sort(deleted.begin(), deleted.end());
  int previous_type = -1;
  double previous = 0;
  const Status read =
      read_rows(db, "SELECT id, ordinal FROM " + name + " ORDER BY ordinal ASC, id ASC",
                [&](sqlite3_stmt* stmt) {
                  const sqlite3_int64 id = sqlite3_column_int64(stmt, 0);
                  if (!deleted.empty() && std::binary_search(deleted.begin(), deleted.end(), id)) {
                    return Status::ok();
                  }
                  if (out.ordered_ids.size() >= UINT32_MAX)
                    return Status::error("too many rows to keep");
                  if (previous_type >= 0 && !out.ordinal_ties) {
                    out.ordinal_ties = same_ordinal(stmt, previous_type, previous);
                  }
                  previous_type = sqlite3_column_type(stmt, 1);
                  previous = sqlite3_column_double(stmt, 1);
                  out.ordered_ids.push_back(id);
                  return Status::ok();
                });
  if (!read) return read;
  out.index_ids();
  return Status::ok();
}

void PositionMarks::count_marks() {
  before.resize(words.size());
  std::size_t sum = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    before[w] = static_cast<std::uint32_t>(sum);
    sum += static_cast<std::size_t>(std::popcount(words[w]));
  }
  count = sum;
}

std::vector<sqlite3_int64> KeptSelection::slice(std::size_t first, std::size_t last,
                                                const SheetPositions& positions) const {
  if (!marked) {
    return {ids.begin() + static_cast<std::ptrdiff_t>(first),
            ids.begin() + static_cast<std::ptrdiff_t>(last)};
  }
  std::vector<sqlite3_int64> out;
  if (first >= last) return out;
  out.reserve(last - first);
  // The word that holds the first wanted mark: the last one with fewer marks before it.
  const auto after = std::upper_bound(marks.before.begin(), marks.before.end(), first);
  auto w = static_cast<std::size_t>(after - marks.before.begin()) - 1;
  std::size_t skip = first - marks.before[w];
  for (; w < marks.words.size() && out.size() < last - first; ++w) {
    for (std::uint64_t bits = marks.words[w]; bits != 0 && out.size() < last - first;
         bits &= bits - 1) {
      if (skip > 0) {
        --skip;
        continue;
      }
      const auto p = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      out.push_back(positions.ordered_ids[p]);
    }
  }
  return out;
}

KeptSelection* KeptSheet::find_selection(const std::string& key) {
  for (auto it = selections.begin(); it != selections.end(); ++it) {
    if (it->key != key) continue;
    selections.splice(selections.begin(), selections, it);
    return &selections.front();
  }
  return nullptr;
}

KeptSelection& KeptSheet::keep_selection(KeptSelection&& selection) {
  selections.remove_if([&](const KeptSelection& kept) { return kept.key == selection.key; });
  selections.push_front(std::move(selection));
  if (selections.size() > kKeptSelections) selections.pop_back();
  return selections.front();
}

Status current_sheet(sqlite3* db, std::string_view table, KeptSheet& scratch, KeptSheet*& out) {
  out = nullptr;
  // Inside a transaction, or without the memory to keep them, the positions serve this call
  // alone.
  Store* kept = sqlite3_get_autocommit(db) != 0 ? store_of(db) : nullptr;
  if (kept == nullptr) {
    scratch.selections.clear();
    if (Status built = build_positions(db, table, scratch.positions); !built) return built;
    out = &scratch;
    return Status::ok();
  }
  Store& store = *kept;
  Stamp now;
  if (Status stamped = read_stamp(db, store, now); !stamped) return stamped;
  for (auto it = store.entries.begin(); it != store.entries.end(); ++it) {
    if (it->table != table) continue;
    if (it->stamp == now) {
      store.entries.splice(store.entries.begin(), store.entries, it);
      out = &store.entries.front().sheet;
      return Status::ok();
    }
    store.entries.erase(it);
    break;
  }
  Entry entry{std::string(table), now, {}};
  if (Status built = build_positions(db, table, entry.sheet.positions); !built) return built;
  // Building reads only, so the stamp read before it still describes the table.
  store.entries.push_front(std::move(entry));
  if (store.entries.size() > kKeptSheets) store.entries.pop_back();
  out = &store.entries.front().sheet;
  return Status::ok();
}

Status keep_positions(sqlite3* db, std::string_view table) {
  KeptSheet scratch;
  KeptSheet* kept = nullptr;
  return current_sheet(db, table, scratch, kept);
}

void forget_positions(sqlite3* db) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(db, kClientDataName));
  if (store == nullptr) return;
  ++store->forgets;
  store->entries.clear();
}

bool want_selection(sqlite3* db, WantedSelection wanted) {
  Store* kept = store_of(db);
  if (kept == nullptr) return false;
  Store& store = *kept;
  store.wanted = std::move(wanted);
  if (store.build_started) return false;
  store.build_started = true;
  return true;
}

std::optional<WantedSelection> take_wanted_selection(sqlite3* db) {
  auto* store = static_cast<Store*>(sqlite3_get_clientdata(db, kClientDataName));
  if (store == nullptr) return std::nullopt;
  store->build_started = false;
  return std::exchange(store->wanted, std::nullopt);
}

}  // namespace gridlark
