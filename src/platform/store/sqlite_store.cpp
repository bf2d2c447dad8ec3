#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/store/store.h"

namespace slog {
namespace fs = std::filesystem;
namespace {

// Compared as text at open: a file whose table differs in any way was not written by us.
constexpr const char* kSchema =
    "CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";

// WAL needs one fsync per commit where a rollback journal needs several; FULL makes that fsync
// happen before COMMIT returns. fullfsync only matters where plain fsync leaves the drive cache.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA fullfsync=ON";

// Thrown while opening when the file itself is at fault, so it may be moved aside. Any other
// failure (locked, read-only, I/O) must leave a possibly good file where it is.
struct NotAStore {
    std::string why;
};

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

bool is_corruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

[[noreturn]] void fail(sqlite3* db, int rc, const fs::path& path, std::string_view what) {
    std::string msg = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (is_corruption(rc)) throw NotAStore{msg};
    throw StoreError("store " + quoted(path) + ": " + msg);
}

[[noreturn]] void fail_errno(const fs::path& path, const std::string& what) {
    throw StoreError("store " + quoted(path) + ": " + what + ": " +
                     std::generic_category().message(errno));
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string text(sqlite3_stmt* stmt, int col) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return p ? std::string(p, sqlite3_column_bytes(stmt, col)) : std::string();
}

// Runs one statement, handing each row to `row`.
template <class Row>
void query(sqlite3* db, const fs::path& path, const char* sql, Row&& row) {
    Statement st;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st.stmt, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, path, sql);
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) row(st.stmt);
    if (rc != SQLITE_DONE) fail(db, rc, path, sql);
}

void exec(sqlite3* db, const fs::path& path, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, path, sql);
}

// Refuses a non-empty file without the SQLite header before SQLite sees it: SQLite would act
// on a log file beside it (replay, truncate or delete it) while finding out.
void check_header(const fs::path& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
    char head[sizeof kMagic] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // SQLite reports why
    in.read(head, sizeof head);
    if (in.gcount() > 0 && std::string_view(head, in.gcount()) != std::string_view(kMagic, 16))
        throw NotAStore{"not an SQLite file"};
}

// Checks everything before the first write, so a bad file is caught here and not mid-game.
sqlite3* connect(const fs::path& path, StoreValues& values, const char* vfs) {
    check_header(path);
    Connection c;
    int rc = sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    if (rc != SQLITE_OK) fail(c.db, rc, path, "open");
    sqlite3_extended_result_codes(c.db, 1);
    // Closing after a refusal must not fold the log into the file we are about to move aside.
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite quietly falls back to reading; every save would then fail.
    if (sqlite3_db_readonly(c.db, "main") == 1)
        throw StoreError("store " + quoted(path) + ": file is not writable");

    std::string check;
    query(c.db, path, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) { check = text(s, 0); });
    if (check != "ok") throw NotAStore{"integrity check: " + check};

    bool fresh = true;
    query(c.db, path, "SELECT type, name, sql FROM sqlite_schema", [&](sqlite3_stmt* s) {
        if (text(s, 0) != "table" || text(s, 1) != "ints" || text(s, 2) != kSchema)
            throw NotAStore{"unexpected " + text(s, 0) + " \"" + text(s, 1) + "\""};
        fresh = false;
    });

    if (!fresh)
        query(c.db, path, "SELECT key, value FROM ints", [&](sqlite3_stmt* s) {
            // Types first: reading a column as text converts it.
            bool text_key = sqlite3_column_type(s, 0) == SQLITE_TEXT;
            bool int_value = sqlite3_column_type(s, 1) == SQLITE_INTEGER;
            if (!text_key) throw NotAStore{"a key is not text"};
            std::string key = text(s, 0);
            if (!int_value) throw NotAStore{"value of \"" + key + "\" is not an integer"};
            sqlite3_int64 v = sqlite3_column_int64(s, 1);
            if (v < INT_MIN || v > INT_MAX)
                throw NotAStore{"value of \"" + key + "\" is out of range"};
            values.emplace(std::move(key), static_cast<int>(v));
        });

    // Nothing is written before here: a file we refuse is moved aside exactly as it was found.
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    exec(c.db, path, kPragmas);
    if (fresh) exec(c.db, path, kSchema);
    return std::exchange(c.db, nullptr);
}

bool taken(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// False if `to` exists; never replaces it, even if it appears after the caller looked.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail_errno(from, "cannot rename to " + quoted(to));
#endif
    // Where the flag is missing, a hard link refuses to replace too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        fail_errno(from, "cannot rename to " + quoted(to));
    }
    if (::unlink(from.c_str()) != 0) fail_errno(from, "cannot remove after linking");
    return true;
}

fs::path move_aside(const fs::path& path) {
    // The logs belong to the old file: kept with it, and never replayed into the fresh one.
    static constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};
    auto with = [](fs::path p, const std::string& suffix) { return p += suffix; };
    for (int n = 0; n < 1000; ++n) {
        fs::path dest = with(path, n == 0 ? ".corrupt" : ".corrupt." + std::to_string(n));
        bool free = !taken(dest);
        for (const char* s : kSidecars) free = free && !taken(with(dest, s));
        if (!free || !rename_no_replace(path, dest)) continue;
        for (const char* s : kSidecars) {
            fs::path from = with(path, s);
            if (taken(from) && !rename_no_replace(from, with(dest, s)))
                throw StoreError("store " + quoted(path) + ": cannot move " + quoted(from) +
                                 " aside");
        }
        return dest;
    }
    throw StoreError("store " + quoted(path) + ": no free name to move the unreadable file to");
}

// A new file's name is durable only once its folder is synced; SQLite does that for its logs
// but not for the database file, nor for our rename.
void sync_folder(const fs::path& path) {
    fs::path dir = path.parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& given,
                                               std::function<void(const std::string&)> on_error,
                                               const char* vfs) {
    // SQLite reads "" and ":memory:" as databases that vanish on close: every write would report
    // durable and be lost. The first is refused, the second is taken as the file it names.
    if (given.empty()) throw StoreError("store: the file name is empty");
    fs::path path = given == ":memory:" ? fs::path(".") / given : given;
    std::error_code ec;
    if (path.has_parent_path() && !fs::create_directories(path.parent_path(), ec) && ec)
        throw StoreError("store " + quoted(path) + ": cannot create its folder: " + ec.message());
    bool existed = taken(path);

    StoreValues values;
    sqlite3* db = nullptr;
    std::string complaint;
    try {
        db = connect(path, values, vfs);
    } catch (const NotAStore& bad) {
        fs::path dest = move_aside(path);
        std::string moved = "store " + quoted(path) + " was not readable (" + bad.why +
                            "); moved it to " + quoted(dest);
        values.clear();
        existed = false;
        try {
            db = connect(path, values, vfs);
        } catch (const NotAStore& again) {
            throw StoreError(moved + "; the fresh file is unreadable too: " + again.why);
        } catch (const StoreError& e) {
            throw StoreError(moved + "; starting an empty store failed: " + e.what());
        }
        complaint = moved + " and started an empty store";
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db, std::move(values)));
    store->prepare();
    if (!existed) sync_folder(path);
    if (!complaint.empty() && on_error) on_error(complaint);
    return store;
}

SqliteStore::SqliteStore(fs::path path, sqlite3* db, StoreValues values)
    : path_(std::move(path)), db_(db), cache_(std::move(values)) {}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* s : {begin_, put_, end_, rollback_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

void SqliteStore::prepare() {
    // IMMEDIATE takes the write lock up front, so a busy file fails before anything is written.
    std::pair<sqlite3_stmt**, const char*> stmts[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&put_, "INSERT OR REPLACE INTO ints(key, value) VALUES(?1, ?2)"},
        {&end_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
    };
    for (auto [stmt, sql] : stmts) {
        int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK)
            throw StoreError("store " + quoted(path_) + ": " + sql + ": " + sqlite3_errmsg(db_));
    }
}

int SqliteStore::get_int(std::string_view key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? 0 : it->second;
}

bool SqliteStore::has_key(std::string_view key) const {
    return cache_.contains(key);
}

void SqliteStore::set_int(std::string_view key, int value) {
    const std::pair<std::string_view, int> one[] = {{key, value}};
    commit(one);
}

void SqliteStore::set_group(std::span<const std::pair<std::string, int>> sets) {
    commit(sets);
}

void SqliteStore::clear_except(std::span<const std::string_view> keep) {
    std::string sql = "DELETE FROM ints WHERE key NOT IN (";
    for (std::size_t i = 0; i < keep.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    std::string error;
    sqlite3_stmt* del = nullptr;
    auto run = [&](sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };
    bool ok = run(begin_);
    if (ok && sqlite3_prepare_v2(db_, sql.c_str(), -1, &del, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        ok = false;
    }
    for (std::size_t i = 0; ok && i < keep.size(); ++i) {
        const char* bytes = keep[i].data() ? keep[i].data() : "";
        sqlite3_bind_text(del, static_cast<int>(i + 1), bytes, static_cast<int>(keep[i].size()),
                          SQLITE_STATIC);
    }
    ok = ok && run(del);
    sqlite3_finalize(del);
    ok = ok && run(end_);
    if (!ok) {
        if (!sqlite3_get_autocommit(db_)) run(rollback_);
        throw StoreError("store " + quoted(path_) + ": clearing the progress failed: " + error);
    }
    std::erase_if(cache_, [&](const auto& kv) {
        return std::find(keep.begin(), keep.end(), kv.first) == keep.end();
    });
}

// The cache changes only after COMMIT returned, so it never shows a value the disk lacks.
template <class Sets>
void SqliteStore::commit(const Sets& sets) {
    std::string error;
    auto run = [&](sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };
    bool ok = run(begin_);
    for (auto it = std::begin(sets); ok && it != std::end(sets); ++it) {
        std::string_view key = it->first;
        // A null pointer would bind NULL, not the empty key.
        const char* bytes = key.data() ? key.data() : "";
        sqlite3_bind_text(put_, 1, bytes, static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(put_, 2, it->second);
        ok = run(put_);
    }
    ok = ok && run(end_);
    if (!ok) {
        // Some errors end the transaction themselves; the rest must not leave it open.
        if (!sqlite3_get_autocommit(db_)) run(rollback_);
        std::size_t n = std::size(sets);
        std::string what = n == 1 ? "write of \"" + std::string(std::begin(sets)->first) + "\""
                                  : "group write of " + std::to_string(n) + " keys";
        throw StoreError("store " + quoted(path_) + ": " + what + " failed: " + error);
    }
    for (const auto& [key, value] : sets) {
        if (auto it = cache_.find(key); it != cache_.end())
            it->second = value;
        else
            cache_.emplace(key, value);
    }
}

}  // namespace slog
