/*
 * Wraps SQLite's allocator and default VFS in thin layers that forward every call to the
 * originals, except that one armed fault makes one counted call fail. arm_fault stores the armed
 * kind and a countdown. Each malloc or realloc, and each write, truncate or sync of any file
 * opened through the wrapping VFS, decrements the countdown when its kind is armed. The call that
 * takes the countdown from 1 to 0 fails and sets the fired flag. install_fault_injection must run
 * once, before SQLite initialises, and the globals it fills stay in use for the life of the
 * process.
 */
#include "injected_faults.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gridlark::test {

namespace {

// kind + 1 of the armed fault, 0 when none is; the countdown to it; whether it fired.
std::atomic<int> g_armed{0};
std::atomic<std::int64_t> g_countdown{0};
std::atomic<bool> g_fired{false};

// Only calls of the armed kind decrement the countdown, so calls of other kinds do not use it up.
// fetch_sub answers the value before subtracting: with nth = 3, the third counted call sees 1 and
// fails. Later calls see 0, -1 and so on, and succeed, so the fault fires once.
bool should_fail(FaultKind kind) {
  if (g_armed.load(std::memory_order_relaxed) != static_cast<int>(kind) + 1) return false;
  if (g_countdown.fetch_sub(1) != 1) return false;
  g_fired.store(true);
  return true;
}

// Checks each I/O kind in turn; only the armed kind can count, and `which` tells the caller
// whether it was disk full or an I/O error.
bool io_fault(FaultKind& which) {
  if (should_fail(FaultKind::disk_full)) {
    which = FaultKind::disk_full;
    return true;
  }
  if (should_fail(FaultKind::io_error)) {
    which = FaultKind::io_error;
    return true;
  }
  return false;
}

// ---- the allocator: SQLite's default one, counted ----

sqlite3_mem_methods g_default_memory{};

// A failed allocation answers nullptr, the way an allocator reports no memory to SQLite. Otherwise
// the call goes to the saved default allocator.
void* counted_malloc(int size) {
  if (should_fail(FaultKind::out_of_memory)) return nullptr;
  return g_default_memory.xMalloc(size);
}

void* counted_realloc(void* old, int size) {
  if (should_fail(FaultKind::out_of_memory)) return nullptr;
  return g_default_memory.xRealloc(old, size);
}

// Free, size, roundup, init and shutdown are never failed, only forwarded.
void counted_free(void* p) { g_default_memory.xFree(p); }
int counted_size(void* p) { return g_default_memory.xSize(p); }
int counted_roundup(int n) { return g_default_memory.xRoundup(n); }
int counted_init(void* data) { return g_default_memory.xInit(data); }
void counted_shutdown(void* data) { g_default_memory.xShutdown(data); }

// ---- the VFS: the default one, with its writes, syncs and truncations counted ----

sqlite3_vfs* g_real_vfs = nullptr;
sqlite3_vfs g_fault_vfs{};

// The record SQLite allocates for each open file. szOsFile is set to this record's size plus the
// real VFS's file size, so the real file's bytes follow directly after it. `base` must come first,
// because SQLite uses a pointer to the whole record as a sqlite3_file.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;  // the real VFS's file, in the bytes right after this record
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// A disk-full fault answers SQLITE_FULL for every kind of call. An I/O fault answers the extended
// code the caller passes, such as SQLITE_IOERR_WRITE for a write.
int write_fault(int io_code) {
  FaultKind which{};
  if (!io_fault(which)) return SQLITE_OK;
  return which == FaultKind::disk_full ? SQLITE_FULL : io_code;
}

// The real close is called only when the real file has methods.
int f_close(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}
// Reads, like every method below other than write, truncate and sync, pass through uncounted.
int f_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xRead(real, buf, amount, offset);
}
int f_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  // The fault is checked before the real write, so a failed write leaves the file untouched.
  if (const int rc = write_fault(SQLITE_IOERR_WRITE); rc != SQLITE_OK) return rc;
  sqlite3_file* real = real_of(f);
  return real->pMethods->xWrite(real, buf, amount, offset);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (const int rc = write_fault(SQLITE_IOERR_TRUNCATE); rc != SQLITE_OK) return rc;
  sqlite3_file* real = real_of(f);
  return real->pMethods->xTruncate(real, size);
}
int f_sync(sqlite3_file* f, int flags) {
  if (const int rc = write_fault(SQLITE_IOERR_FSYNC); rc != SQLITE_OK) return rc;
  sqlite3_file* real = real_of(f);
  return real->pMethods->xSync(real, flags);
}
int f_file_size(sqlite3_file* f, sqlite3_int64* size) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFileSize(real, size);
}
int f_lock(sqlite3_file* f, int level) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xLock(real, level);
}
int f_unlock(sqlite3_file* f, int level) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xUnlock(real, level);
}
int f_check_reserved(sqlite3_file* f, int* out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xCheckReservedLock(real, out);
}
int f_file_control(sqlite3_file* f, int op, void* arg) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFileControl(real, op, arg);
}
int f_sector_size(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xSectorSize(real);
}
int f_device_characteristics(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xDeviceCharacteristics(real);
}
int f_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmMap(real, region, size, extend, out);
}
int f_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmLock(real, offset, n, flags);
}
void f_shm_barrier(sqlite3_file* f) {
  sqlite3_file* real = real_of(f);
  real->pMethods->xShmBarrier(real);
}
int f_shm_unmap(sqlite3_file* f, int delete_flag) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xShmUnmap(real, delete_flag);
}
int f_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xFetch(real, offset, amount, out);
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  sqlite3_file* real = real_of(f);
  return real->pMethods->xUnfetch(real, offset, p);
}

// Fills one table with every forwarding method up to version 3, including the shared-memory and
// memory-map methods; the caller then lowers iVersion for each copy.
sqlite3_io_methods make_methods() {
  sqlite3_io_methods m{};
  m.iVersion = 3;
  m.xClose = f_close;
  m.xRead = f_read;
  m.xWrite = f_write;
  m.xTruncate = f_truncate;
  m.xSync = f_sync;
  m.xFileSize = f_file_size;
  m.xLock = f_lock;
  m.xUnlock = f_unlock;
  m.xCheckReservedLock = f_check_reserved;
  m.xFileControl = f_file_control;
  m.xSectorSize = f_sector_size;
  m.xDeviceCharacteristics = f_device_characteristics;
  m.xShmMap = f_shm_map;
  m.xShmLock = f_shm_lock;
  m.xShmBarrier = f_shm_barrier;
  m.xShmUnmap = f_shm_unmap;
  m.xFetch = f_fetch;
  m.xUnfetch = f_unfetch;
  return m;
}
// Files whose real methods are older than version 3 keep their own version, so that SQLite
// never calls a method the real file does not have.
sqlite3_io_methods g_methods[4];

// Points `real` just past the wrapper record and lets the real VFS open into it. Both pMethods are
// cleared first, so a failed open that sets no methods leaves base.pMethods null, and SQLite does
// not close a file that never opened. The wrapper's version is clamped into 1..3 to match the real
// file's: a real version of 2 picks g_methods[2], whose iVersion keeps SQLite from calling xFetch.
int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapped = reinterpret_cast<FaultFile*>(file);
  wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
  wrapped->real->pMethods = nullptr;
  wrapped->base.pMethods = nullptr;
  const int rc = g_real_vfs->xOpen(g_real_vfs, name, wrapped->real, flags, out_flags);
  if (wrapped->real->pMethods != nullptr) {
    const int version = wrapped->real->pMethods->iVersion;
    wrapped->base.pMethods = &g_methods[version < 1 ? 1 : (version > 3 ? 3 : version)];
  }
  return rc;
}
// The VFS-level calls forward unchanged; only opened files are wrapped.
int v_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  return g_real_vfs->xDelete(g_real_vfs, name, sync_dir);
}
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real_vfs->xAccess(g_real_vfs, name, flags, out);
}
int v_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real_vfs->xFullPathname(g_real_vfs, name, size, out);
}
void* v_dl_open(sqlite3_vfs*, const char* name) { return g_real_vfs->xDlOpen(g_real_vfs, name); }
void v_dl_error(sqlite3_vfs*, int size, char* out) { g_real_vfs->xDlError(g_real_vfs, size, out); }
void (*v_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_real_vfs->xDlSym(g_real_vfs, handle, symbol);
}
void v_dl_close(sqlite3_vfs*, void* handle) { g_real_vfs->xDlClose(g_real_vfs, handle); }
int v_randomness(sqlite3_vfs*, int size, char* out) {
  return g_real_vfs->xRandomness(g_real_vfs, size, out);
}
int v_sleep(sqlite3_vfs*, int micros) { return g_real_vfs->xSleep(g_real_vfs, micros); }
int v_current_time(sqlite3_vfs*, double* out) { return g_real_vfs->xCurrentTime(g_real_vfs, out); }
int v_get_last_error(sqlite3_vfs*, int size, char* out) {
  return g_real_vfs->xGetLastError(g_real_vfs, size, out);
}
int v_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  return g_real_vfs->xCurrentTimeInt64(g_real_vfs, out);
}

// Setup failures abort at once, because without the wrappers no fault could ever fire.
void fail_setup(const char* what) {
  std::fprintf(stderr, "fault injection: %s\n", what);
  std::abort();
}

}  // namespace

// Each enumerator has its own case; "?" is reached only for a value outside the enum.
const char* fault_kind_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::disk_full:
      return "disk full";
    case FaultKind::io_error:
      return "I/O error";
    case FaultKind::out_of_memory:
      return "out of memory";
  }
  return "?";
}

void install_fault_injection() {
  // The default allocator is read first, because the counted functions forward to it.
  if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_default_memory) != SQLITE_OK) {
    fail_setup("cannot read SQLite's allocator");
  }
  sqlite3_mem_methods counted = g_default_memory;
  counted.xMalloc = counted_malloc;
  counted.xRealloc = counted_realloc;
  counted.xFree = counted_free;
  counted.xSize = counted_size;
  counted.xRoundup = counted_roundup;
  counted.xInit = counted_init;
  counted.xShutdown = counted_shutdown;
  // SQLITE_CONFIG_MALLOC is refused once SQLite is initialised, which is why this must run before
  // the first connection.
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) != SQLITE_OK) {
    fail_setup("SQLite was initialised before the allocator could be replaced");
  }
  if (sqlite3_initialize() != SQLITE_OK) fail_setup("cannot initialise SQLite");
  // The default VFS is looked up only after sqlite3_initialize, which registers it.
  g_real_vfs = sqlite3_vfs_find(nullptr);
  if (g_real_vfs == nullptr) fail_setup("no default VFS");
  // Index 0 of g_methods stays unused, since v_open never picks it.
  for (int v = 1; v <= 3; ++v) {
    g_methods[v] = make_methods();
    g_methods[v].iVersion = v;
  }
  // The wrapper fills no version-3 system-call methods, so it offers at most version 2, or the
  // real VFS's lower version.
  g_fault_vfs.iVersion = g_real_vfs->iVersion < 2 ? g_real_vfs->iVersion : 2;
  // Room for the wrapper record followed by the real file, as FaultFile expects.
  g_fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real_vfs->szOsFile;
  g_fault_vfs.mxPathname = g_real_vfs->mxPathname;
  g_fault_vfs.zName = "fault-injection";
  g_fault_vfs.xOpen = v_open;
  g_fault_vfs.xDelete = v_delete;
  g_fault_vfs.xAccess = v_access;
  g_fault_vfs.xFullPathname = v_full_pathname;
  g_fault_vfs.xDlOpen = v_dl_open;
  g_fault_vfs.xDlError = v_dl_error;
  g_fault_vfs.xDlSym = v_dl_sym;
  g_fault_vfs.xDlClose = v_dl_close;
  g_fault_vfs.xRandomness = v_randomness;
  g_fault_vfs.xSleep = v_sleep;
  g_fault_vfs.xCurrentTime = v_current_time;
  g_fault_vfs.xGetLastError = v_get_last_error;
  g_fault_vfs.xCurrentTimeInt64 = v_current_time_int64;
  // Registering with makeDflt = 1 makes this the default VFS, so every connection opened without a
  // named VFS goes through it.
  if (sqlite3_vfs_register(&g_fault_vfs, 1) != SQLITE_OK) fail_setup("cannot register the VFS");
}

// The kind is cleared first and stored last, around the reset of the fired flag and the countdown.
// nth = 0 never fires, because the first counted call already sees 0.
void arm_fault(FaultKind kind, std::uint64_t nth) {
  g_armed.store(0);
  g_fired.store(false);
  g_countdown.store(static_cast<std::int64_t>(nth));
  g_armed.store(static_cast<int>(kind) + 1);
}

// False means the command made fewer counted calls of that kind than nth since arm_fault.
bool disarm_fault() {
  g_armed.store(0);
  return g_fired.load();
}

}  // namespace gridlark::test
