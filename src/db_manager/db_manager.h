// The one piece of state that the core keeps between commands: a single SQLite connection
// behind one mutex, shared by every command and every background worker.
//
// Locking: the mutex is the only lock of the core and is never taken twice on one thread.
// Short commands hold it for their whole body; workers take it for each group of statements
// and release it in between so that short commands can run between their steps. Every use of
// the connection happens while holding it (the connection is opened without SQLite's own
// mutex). The storage switch replaces the connection inside the mutex, so every holder of the
// shared handle uses the new connection from its next lock on.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "common/result.h"
#include "common/status.h"
#include "db_manager/sqlite_handles.h"
#include "db_manager/statement_cache.h"
#include "db_manager/statement_stop.h"

namespace gridlark {

// An open connection and its statement cache. The cache is declared after the handle so that
// it is destroyed (its statements finalized) before the connection closes.
class Database {
 public:
  // Opens `path` read-write with create, URI names, no per-connection mutex and extended
  // result codes, then sets the 5,000 ms busy timeout. On failure answers the error text.
  static Result<std::unique_ptr<Database>> open(const std::string& path);

  explicit Database(SqliteHandle handle) : handle_(std::move(handle)) {}

  sqlite3* handle() const noexcept { return handle_.get(); }
  StatementCache& cache() noexcept { return cache_; }

 private:
  SqliteHandle handle_;
  StatementCache cache_;
};

class SharedConnection;

// Proof of holding the lock: the only way to reach the connection.
class LockedConnection {
 public:
  sqlite3* db() const noexcept;
  StatementCache& cache() const noexcept;
  // Swaps in another connection (the storage switch); the old one is answered so that the
  // caller decides when it closes. Its cache must be cleared before it does; Database's member
  // order sees to that.
  std::unique_ptr<Database> replace(std::unique_ptr<Database> next) noexcept;

 private:
  friend class SharedConnection;
  explicit LockedConnection(SharedConnection& owner);
  SharedConnection* owner_;
  std::unique_lock<std::mutex> guard_;
};

class SharedConnection {
 public:
  explicit SharedConnection(std::unique_ptr<Database> database);
  // For commands: blocks until the lock is free, ahead of every worker that has not yet asked
  // for it. Waiting is the rule: a command never fails because a worker holds the lock.
  LockedConnection lock();
  // For workers, between their groups of statements: waits while any command waits for the
  // lock, then takes it. A worker that releases the lock and at once asks again would
  // otherwise win it back nearly every time against a command that has waited since before
  // the batch began (the mutex promises no order, and the releasing thread is already
  // running), so the window could wait for many batches instead of the one under way.
  LockedConnection lock_for_worker();
  // How many commands wait for the lock now.
  int commands_waiting();
  // The stops of long statements; used without the lock.
  StatementStop& stops() noexcept { return stops_; }

 private:
  friend class LockedConnection;
  std::mutex mutex_;
  std::unique_ptr<Database> database_;
  // The gate that keeps workers back while a command waits; its own mutex guards only the
  // count, never the connection.
  std::mutex gate_mutex_;
  std::condition_variable gate_;
  int commands_waiting_ = 0;
  StatementStop stops_;
};

using ConnectionHandle = std::shared_ptr<SharedConnection>;

struct DbManager {
  // Opens the in-memory database (":memory:"); failure is fatal.
  DbManager();
  ConnectionHandle conn;
};

}  // namespace gridlark
