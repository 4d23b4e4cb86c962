#include "db_manager/db_manager.h"

#include "common/fatal.h"

namespace gridlark {

namespace {
// Other connections (another program, a second switch target) may hold a file briefly; five
// seconds rides over that without making a real conflict hang.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
}  // namespace

Result<std::unique_ptr<Database>> Database::open(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr);
  SqliteHandle handle(raw);
  if (rc != SQLITE_OK) {
    return Status::error(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return std::make_unique<Database>(std::move(handle));
}

LockedConnection::LockedConnection(SharedConnection& owner)
    : owner_(&owner), guard_(owner.mutex_) {}

sqlite3* LockedConnection::db() const noexcept { return owner_->database_->handle(); }
StatementCache& LockedConnection::cache() const noexcept { return owner_->database_->cache(); }

std::unique_ptr<Database> LockedConnection::replace(std::unique_ptr<Database> next) noexcept {
  std::swap(owner_->database_, next);
  return next;
}

LockedConnection SharedConnection::lock() {
  {
    std::lock_guard<std::mutex> count(gate_mutex_);
    ++commands_waiting_;
  }
  LockedConnection locked(*this);
  bool last = false;
  {
    std::lock_guard<std::mutex> count(gate_mutex_);
    last = --commands_waiting_ == 0;
  }
  if (last) gate_.notify_all();
  return locked;
}

LockedConnection SharedConnection::lock_for_worker() {
  {
    std::unique_lock<std::mutex> count(gate_mutex_);
    gate_.wait(count, [this] { return commands_waiting_ == 0; });
  }
  return LockedConnection(*this);
}

int SharedConnection::commands_waiting() {
  std::lock_guard<std::mutex> count(gate_mutex_);
  return commands_waiting_;
}

SharedConnection::SharedConnection(std::unique_ptr<Database> database)
    : database_(std::move(database)) {
  require(database_ != nullptr, "shared connection without a database");
}

DbManager::DbManager() {
  Result<std::unique_ptr<Database>> opened = Database::open(":memory:");
  if (!opened) fatal("cannot open the in-memory database: " + opened.status().message());
  std::unique_ptr<Database> database = std::move(opened).value();
  // Set before the first table exists, the only time it can be set without a rebuild; the
  // storage switch copies it with the pages, so every later working database has it too. It
  // lets a removed sheet's pages be given back (memory, or the file's size) instead of staying
  // in the database as free pages that every switch copies.
  if (sqlite3_exec(database->handle(), "PRAGMA auto_vacuum = INCREMENTAL", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    fatal(std::string("cannot set up the in-memory database: ") +
          sqlite3_errmsg(database->handle()));
  }
  conn = std::make_shared<SharedConnection>(std::move(database));
}

}  // namespace gridlark
