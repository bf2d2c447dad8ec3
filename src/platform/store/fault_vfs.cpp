/*
 * Forwards file and system calls to SQLite's default VFS, counting opens, writes and syncs on the
 * way and returning an error code in place of the one armed to fail. name() must run before SQLite
 * can use any of this, since it finds the wrapped VFS and fills the table SQLite calls through.
 * x_open then attaches kMethods to a handle, which routes later calls on that file through the
 * functions here. The test-facing functions reach those callbacks only through g_state.
 */
#include "platform/store/fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace slog::fault_vfs {
namespace {

struct State {
    // Indexed by the value of Op (Write 0, Sync 1, Open 2), so a new Op needs a larger array.
    std::atomic<int> counts[3] = {0, 0, 0};
    // -1 equals no Op, so nothing can fail while it is set.
    std::atomic<int> armed_op{-1};
    std::atomic<int> nth{0};
    std::atomic<bool> fired{false};
    Fault fault = Fault::IoError;
};
State g_state;
sqlite3_vfs* g_root = nullptr;  // the default VFS we wrap

// True when this operation is the one armed to fail.
bool hit(Op op) {
    int i = static_cast<int>(op);
    // Counts before testing, so a failing call and calls with nothing armed are counted too. After
    // fail(Op::Write, 3), writes 1 and 2 pass, the third makes n 3 and fails, and the fourth
    // passes.
    int n = ++g_state.counts[i];
    if (g_state.armed_op.load() != i || g_state.fired.load() || n != g_state.nth.load())
        return false;
    g_state.fired = true;
    return true;
}

// Our file: the handle SQLite sees, followed by the wrapped VFS's own handle.
struct File {
    sqlite3_file base;
    // The wrapped handle starts right behind this struct, in the room name() reserves through
    // szOsFile.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
sqlite3_file* real(sqlite3_file* f) {
    // The cast holds because base is the first member of File, so both share one address.
    return reinterpret_cast<File*>(f)->real();
}

int x_close(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int x_read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int x_write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // Returns before the wrapped xWrite, so no byte of the failed write reaches the file.
    if (hit(Op::Write)) return g_state.fault == Fault::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int x_sync(sqlite3_file* f, int flags) {
    // Only the sync is skipped: writes passed on earlier are already in the wrapped file.
    if (hit(Op::Sync)) return g_state.fault == Fault::DiskFull ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int x_lock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int x_unlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int x_check_reserved(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int x_sector_size(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int x_device(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// WAL's index lives in this shared memory, so changes to it bypass x_write and are not counted.
int x_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int x_shm_unmap(sqlite3_file* f, int del) {
    return real(f)->pMethods->xShmUnmap(real(f), del);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// Version 3 methods; the default VFS's own files have all of them. Memory mapping is left out
// (xFetch hands out no pages when the mapping size is 0, the default), so every write goes
// through x_write.
const sqlite3_io_methods kMethods = {
    3,           x_close,   x_read,     x_write,          x_truncate,     x_sync,
    x_file_size, x_lock,    x_unlock,   x_check_reserved, x_file_control, x_sector_size,
    x_device,    x_shm_map, x_shm_lock, x_shm_barrier,    x_shm_unmap,    x_fetch,
    x_unfetch,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    File* file = reinterpret_cast<File*>(f);
    // Must precede the early return: a null here tells SQLite not to close a wrapped handle that
    // was never opened.
    file->base.pMethods = nullptr;
    if (hit(Op::Open)) return g_state.fault == Fault::DiskFull ? SQLITE_FULL : SQLITE_CANTOPEN;
    // The wrapped VFS gets its own pointer, not ours, because it may look up its own data there.
    int rc = g_root->xOpen(g_root, name, file->real(), flags, out_flags);
    // SQLite closes only files whose methods are set.
    if (file->real()->pMethods) file->base.pMethods = &kMethods;
    return rc;
}
int x_delete(sqlite3_vfs*, const char* name, int sync) {
    return g_root->xDelete(g_root, name, sync);
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_root->xAccess(g_root, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_root->xFullPathname(g_root, name, n, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) {
    return g_root->xDlOpen(g_root, name);
}
void x_dl_error(sqlite3_vfs*, int n, char* msg) {
    g_root->xDlError(g_root, n, msg);
}
void (*x_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return g_root->xDlSym(g_root, h, sym);
}
void x_dl_close(sqlite3_vfs*, void* h) {
    g_root->xDlClose(g_root, h);
}
int x_randomness(sqlite3_vfs*, int n, char* out) {
    return g_root->xRandomness(g_root, n, out);
}
int x_sleep(sqlite3_vfs*, int us) {
    return g_root->xSleep(g_root, us);
}
int x_current_time(sqlite3_vfs*, double* out) {
    return g_root->xCurrentTime(g_root, out);
}
int x_last_error(sqlite3_vfs*, int n, char* out) {
    return g_root->xGetLastError ? g_root->xGetLastError(g_root, n, out) : 0;
}
int x_current_time64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_root->xCurrentTimeInt64(g_root, out);
}

// Static because SQLite keeps a pointer to a registered VFS, not a copy.
sqlite3_vfs g_vfs;

}  // namespace

const char* name() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_root = sqlite3_vfs_find(nullptr);
        g_vfs = sqlite3_vfs{};
        // Version 2 ends at xCurrentTimeInt64, so SQLite does not look for the system call entries
        // of version 3.
        g_vfs.iVersion = 2;
        // SQLite allocates this many bytes per handle: File first, then the wrapped VFS's own
        // handle.
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_root->szOsFile;
        g_vfs.mxPathname = g_root->mxPathname;
        g_vfs.zName = "slog-fault";
        g_vfs.xOpen = x_open;
        g_vfs.xDelete = x_delete;
        g_vfs.xAccess = x_access;
        g_vfs.xFullPathname = x_full_pathname;
        g_vfs.xDlOpen = x_dl_open;
        g_vfs.xDlError = x_dl_error;
        g_vfs.xDlSym = x_dl_sym;
        g_vfs.xDlClose = x_dl_close;
        g_vfs.xRandomness = x_randomness;
        g_vfs.xSleep = x_sleep;
        g_vfs.xCurrentTime = x_current_time;
        g_vfs.xGetLastError = x_last_error;
        g_vfs.xCurrentTimeInt64 = x_current_time64;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

void fail(Op op, int nth, Fault fault) {
    // Disarms first and arms last, so hit() cannot match a half-set fault.
    clear();
    g_state.fault = fault;
    g_state.nth = nth;
    g_state.armed_op = static_cast<int>(op);
}

void clear() {
    // fault and nth keep their old values, which count for nothing until an operation is armed.
    g_state.armed_op = -1;
    g_state.fired = false;
    for (auto& c : g_state.counts) c = 0;
}

int count(Op op) {
    return g_state.counts[static_cast<int>(op)];
}

bool fired() {
    // Stays true after the failure until the next fail() or clear().
    return g_state.fired;
}

}  // namespace slog::fault_vfs
