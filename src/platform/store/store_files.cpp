#include "platform/store/store_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/store/store.h"

namespace slog {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogs[] = {"-wal", "-shm", "-journal"};

fs::path with(fs::path p, const std::string& suffix) {
    return p += suffix;
}

[[noreturn]] void fail_errno(const fs::path& path, const std::string& what) {
    throw StoreError("store " + quoted_path(path) + ": " + what + ": " +
                     std::generic_category().message(errno));
}

// False if `to` exists; never replaces it, even if it appears after the caller looked.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef __EMSCRIPTEN__
    // One thread, and no other game on this store (in a browser, the tab holding its Web Lock):
    // nothing takes `to` between this look and the rename. There are no hard links here.
    if (store_file_taken(to)) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        fail_errno(from, "cannot rename to " + quoted_path(to));
    return true;
#else
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail_errno(from, "cannot rename to " + quoted_path(to));
#endif
    // Where the flag is missing, a hard link refuses to replace too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        fail_errno(from, "cannot rename to " + quoted_path(to));
    }
    if (::unlink(from.c_str()) != 0) fail_errno(from, "cannot remove after linking");
    return true;
#endif
}

bool is_sqlite_file(const fs::path& path) {
    char head[16] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    return in.gcount() == 16 &&
           std::string_view(head, 16) == std::string_view("SQLite format 3", 16);
}

}  // namespace

bool store_file_taken(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

fs::path move_store_file(const fs::path& from, const fs::path& to) {
    for (int n = 0; n < 1000; ++n) {
        fs::path dest = n == 0 ? to : with(to, "." + std::to_string(n));
        bool free = !store_file_taken(dest);
        for (const char* s : kLogs) free = free && !store_file_taken(with(dest, s));
        if (!free || !rename_no_replace(from, dest)) continue;
        // The file first: a crash before its logs follow leaves them where no store reads them.
        for (const char* s : kLogs) {
            fs::path log = with(from, s);
            if (store_file_taken(log) && !rename_no_replace(log, with(dest, s)))
                throw StoreError("store " + quoted_path(from) + ": cannot move " +
                                 quoted_path(log) + " to " + quoted_path(with(dest, s)));
        }
        sync_folder(dest);
        if (dest.parent_path() != from.parent_path()) sync_folder(from);
        return dest;
    }
    throw StoreError("store " + quoted_path(from) + ": no free name to move it to beside " +
                     quoted_path(to));
}

void sync_folder(const fs::path& path) {
    fs::path dir = path.parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void fold_store_log(const fs::path& path) {
    // SQLite would act on a log beside a file that is not its own while finding out.
    if (!is_sqlite_file(path)) return;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string error;
    bool busy = false;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 1000);
        // Reading recovers a hot journal or log; the checkpoint then empties the log.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                db, "PRAGMA wal_checkpoint(TRUNCATE)",
                [](void* busy, int, char** row, char**) {
                    // Its row: busy, frames in the log, frames checkpointed.
                    if (row[0] && std::string_view(row[0]) != "0") *static_cast<bool*>(busy) = true;
                    return 0;
                },
                &busy, nullptr);
    }
    int primary = rc & 0xff;
    if (rc != SQLITE_OK) error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);  // the last connection's close also removes an empty log
    if (busy || primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw StoreBusy("store " + quoted_path(path) + " is in use by another program" +
                        (error.empty() ? "" : ": " + error));
    // Not readable: moved as it is, with its logs, for the open at its new place to judge.
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
        primary == SQLITE_READONLY)
        return;
    if (rc != SQLITE_OK) throw StoreError("store " + quoted_path(path) + ": " + error);
}

}  // namespace slog
