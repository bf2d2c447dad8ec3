#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/store/store.h"
#include "platform/store/store_files.h"

namespace slog {
namespace fs = std::filesystem;
namespace {

// Compared as text at open: a file whose table differs in any way was not written by us.
constexpr const char* kSchema =
    "CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";

#ifdef __EMSCRIPTEN__
// WebAssembly has no shared memory for WAL's index: a rollback journal, one commit per write.
// SQLite never syncs: in a browser page a sync copies the whole file system to IndexedDB,
// which the store's persist step does once per write (and under node the runner's writes
// reach the system as they are made).
constexpr const char* kPragmas = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF";
#else
// WAL needs one fsync per commit where a rollback journal needs several; FULL makes that fsync
// happen before COMMIT returns. fullfsync only matters where plain fsync leaves the drive cache.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA fullfsync=ON";
#endif

// Thrown while opening when the file itself is at fault, so it may be moved aside. Any other
// failure (locked, read-only, I/O) must leave a possibly good file where it is.
struct NotAStore {
    std::string why;
};

bool is_corruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

[[noreturn]] void fail(sqlite3* db, int rc, const fs::path& path, std::string_view what) {
    std::string msg = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (is_corruption(rc)) throw NotAStore{msg};
    throw StoreError("store " + quoted_path(path) + ": " + msg);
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
// on a log file beside it (replay, truncate or delete it) while finding out. Also refuses the
// format versions we do not write (bytes 18 and 19: 1 rollback journal, 2 WAL): SQLite opens a
// newer write version read-only, and every save would fail.
void check_header(const fs::path& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its NUL
    char head[20] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // SQLite reports why
    in.read(head, sizeof head);
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return;
    if (std::string_view(head, std::min<std::size_t>(got, 16)) != std::string_view(kMagic, 16))
        throw NotAStore{"not an SQLite file"};
    if (got < sizeof head) return;  // too short for SQLite to take as a database: it says so
    for (int at : {18, 19}) {
        int v = static_cast<unsigned char>(head[at]);
        if (v != 1 && v != 2)
            throw NotAStore{std::string(at == 18 ? "write" : "read") + " format version " +
                            std::to_string(v) + ", not one this game writes"};
    }
}

// Checks everything before the first write, so a bad file is caught here and not mid-game.
sqlite3* connect(const fs::path& path, StoreValues& values, const StoreOptions& o) {
    check_header(path);
    Connection c;
    int rc =
        sqlite3_open_v2(path.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, o.vfs);
    if (rc != SQLITE_OK) fail(c.db, rc, path, "open");
    sqlite3_extended_result_codes(c.db, 1);
    // Our lock keeps other games out; SQLite's own locks are still taken briefly by a checkpoint
    // or an outside reader, and a write should wait that out rather than fail.
    sqlite3_busy_timeout(c.db, o.busy_timeout_ms);
    // Closing after a refusal must not fold the log into the file we are about to move aside.
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite quietly falls back to reading; every save would then fail.
    if (sqlite3_db_readonly(c.db, "main") == 1)
        throw StoreError("store " + quoted_path(path) + ": file is not writable");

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

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const fs::path& given,
                                               std::function<void(const std::string&)> on_error,
                                               StoreOptions options) {
    // SQLite reads "" and ":memory:" as databases that vanish on close: every write would report
    // durable and be lost. The first is refused, the second is taken as the file it names.
    if (given.empty()) throw StoreError("store: the file name is empty");
    fs::path path = given == ":memory:" ? fs::path(".") / given : given;
    std::error_code ec;
    if (path.has_parent_path() && !fs::create_directories(path.parent_path(), ec) && ec)
        throw StoreError("store " + quoted_path(path) +
                         ": cannot create its folder: " + ec.message());
    std::shared_ptr<StoreLock> lock = options.lock;
    if (!lock)
        lock = StoreLock::take(path);
    else if (lock->store().lexically_normal() != path.lexically_normal())
        throw std::invalid_argument("store " + quoted_path(path) + ": opened with the lock of " +
                                    quoted_path(lock->store()));
    bool existed = store_file_taken(path);

    StoreValues values;
    sqlite3* db = nullptr;
    std::string complaint;
    try {
        db = connect(path, values, options);
    } catch (const NotAStore& bad) {
        // The logs belong to the old file: kept with it, and never replayed into the fresh one.
        fs::path dest = move_store_file(path, fs::path(path) += ".corrupt");
        std::string moved = "store " + quoted_path(path) + " was not readable (" + bad.why +
                            "); moved it to " + quoted_path(dest);
        values.clear();
        existed = false;
        try {
            db = connect(path, values, options);
        } catch (const NotAStore& again) {
            throw StoreError(moved + "; the fresh file is unreadable too: " + again.why);
        } catch (const StoreError& e) {
            throw StoreError(moved + "; starting an empty store failed: " + e.what());
        }
        complaint = moved + " and started an empty store";
    }
    std::unique_ptr<SqliteStore> store(
        new SqliteStore(path, db, std::move(values), std::move(lock)));
    store->prepare();
    if (!existed) sync_folder(path);
    if (!complaint.empty() && on_error) on_error(complaint);
    return store;
}

SqliteStore::SqliteStore(fs::path path, sqlite3* db, StoreValues values,
                         std::shared_ptr<StoreLock> lock)
    : path_(std::move(path)), db_(db), cache_(std::move(values)), lock_(std::move(lock)) {}

void SqliteStore::set_persist(std::function<void()> persist) {
    persist_ = std::move(persist);
    // The copy to lasting storage is what makes a write durable; SQLite's syncs add nothing.
    if (persist_) exec(db_, path_, "PRAGMA synchronous=OFF");
}

SqliteStore::~SqliteStore() {
    for (sqlite3_stmt* s : {begin_, put_, end_, rollback_, erase_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

void SqliteStore::prepare() {
    // IMMEDIATE takes the write lock up front, so a busy file fails before anything is written.
    std::pair<sqlite3_stmt**, const char*> stmts[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&put_, "INSERT OR REPLACE INTO ints(key, value) VALUES(?1, ?2)"},
        {&end_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&erase_, "DELETE FROM ints WHERE key = ?1"},
    };
    for (auto [stmt, sql] : stmts) {
        int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK)
            throw StoreError("store " + quoted_path(path_) + ": " + sql + ": " +
                             sqlite3_errmsg(db_));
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

// The cache changes only after COMMIT returned, so it never shows a value the disk lacks.
template <class Sets>
void SqliteStore::commit(const Sets& sets) {
    std::size_t n = std::size(sets);
    auto what = [&] {
        return n == 1 ? "write of \"" + std::string(std::begin(sets)->first) + "\""
                      : "group write of " + std::to_string(n) + " keys";
    };
    // What the keys held before, in case lasting storage refuses the write and it is undone.
    std::vector<std::pair<std::string_view, std::optional<int>>> before;
    if (persist_)
        for (const auto& [key, value] : sets) {
            auto it = cache_.find(key);
            before.emplace_back(key, it == cache_.end() ? std::nullopt : std::optional(it->second));
        }
    std::string error;
    if (!transact(sets, &error))
        throw StoreError("store " + quoted_path(path_) + ": " + what() + " failed: " + error);
    if (persist_) {
        try {
            persist_();
        } catch (const std::exception& e) {
            std::string undo_error;
            std::string undone = transact(before, &undo_error)
                                     ? ""
                                     : "; undoing it in the file failed too: " + undo_error;
            throw StoreError("store " + quoted_path(path_) + ": " + what() +
                             " did not reach lasting storage: " + e.what() + undone);
        }
    }
    for (const auto& [key, value] : sets) {
        if (auto it = cache_.find(key); it != cache_.end())
            it->second = value;
        else
            cache_.emplace(key, value);
    }
}

// One transaction of `items` (key, value): an int value is set, an empty optional erases the key.
template <class Items>
bool SqliteStore::transact(const Items& items, std::string* error) {
    auto run = [&](sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && error->empty()) *error = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };
    bool ok = run(begin_);
    for (auto it = std::begin(items); ok && it != std::end(items); ++it) {
        std::string_view key = it->first;
        // A null pointer would bind NULL, not the empty key.
        const char* bytes = key.data() ? key.data() : "";
        std::optional<int> value = it->second;
        sqlite3_stmt* st = value ? put_ : erase_;
        sqlite3_bind_text(st, 1, bytes, static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) sqlite3_bind_int(st, 2, *value);
        ok = run(st);
    }
    ok = ok && run(end_);
    // Some errors end the transaction themselves; the rest must not leave it open.
    if (!ok && !sqlite3_get_autocommit(db_)) run(rollback_);
    return ok;
}

void SqliteStore::keep_only(std::span<const std::string_view> keep) {
    auto kept = [&](std::string_view key) {
        return std::find(keep.begin(), keep.end(), key) != keep.end();
    };
    std::string error;
    auto ok = [&](int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW && error.empty())
            error = sqlite3_errmsg(db_);
        return error.empty();
    };
    bool done = ok(sqlite3_step(begin_));
    sqlite3_reset(begin_);
    if (done) {
        // The keys on disk, not the cache's, so nothing outside the cache survives either.
        Statement list, drop;
        done =
            ok(sqlite3_prepare_v2(db_, "SELECT key FROM ints", -1, &list.stmt, nullptr)) &&
            ok(sqlite3_prepare_v2(db_, "DELETE FROM ints WHERE key = ?1", -1, &drop.stmt, nullptr));
        std::vector<std::string> gone;
        int rc = SQLITE_DONE;
        while (done && (rc = sqlite3_step(list.stmt)) == SQLITE_ROW)
            if (std::string key = text(list.stmt, 0); !kept(key)) gone.push_back(std::move(key));
        done = done && ok(rc);
        for (auto it = gone.begin(); done && it != gone.end(); ++it) {
            sqlite3_bind_text(drop.stmt, 1, it->data(), static_cast<int>(it->size()),
                              SQLITE_STATIC);
            done = ok(sqlite3_step(drop.stmt));
            sqlite3_reset(drop.stmt);
        }
        done = done && ok(sqlite3_step(end_));
        sqlite3_reset(end_);
    }
    if (!done) {
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
        throw StoreError("store " + quoted_path(path_) +
                         ": clearing the progress failed: " + error);
    }
    if (persist_) {
        try {
            persist_();
        } catch (const std::exception& e) {
            std::vector<std::pair<std::string_view, std::optional<int>>> back;
            for (const auto& [key, value] : cache_)
                if (!kept(key)) back.emplace_back(key, value);
            std::string undo_error;
            std::string undone = transact(back, &undo_error)
                                     ? ""
                                     : "; undoing it in the file failed too: " + undo_error;
            throw StoreError("store " + quoted_path(path_) +
                             ": clearing the progress did not reach lasting storage: " + e.what() +
                             undone);
        }
    }
    std::erase_if(cache_, [&](const auto& kv) { return !kept(kv.first); });
}

}  // namespace slog
