// Durable writes cost an fsync each, so the store is measured against the same commit made
// through raw SQLite. Run with TMPDIR on a real disk: on tmpfs fsync is free and nothing shows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for one benchmark call. Each benchmark declares it before its store, so the
// store is destroyed first and the folder is removed after.
struct BenchDir {
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "slog-bench-store-XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the writable string. On failure path stays
        // empty, which is what the callers test.
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~BenchDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

// Returns null once the run is marked as skipped, so a caller has only to return.
std::unique_ptr<slog::SqliteStore> open_store(benchmark::State& state, const BenchDir& dir) {
    if (dir.path.empty()) {
        state.SkipWithError("no temp folder");
        return nullptr;
    }
    try {
        return slog::SqliteStore::open(dir.path / "store.db", {});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

void BM_StoreSet(benchmark::State& state) {
    BenchDir dir;
    auto store = open_store(state, dir);
    if (!store) return;
    int i = 0;
    // The value counts up from 1, so no write repeats the one before it.
    for (auto _ : state) store->set_int("coins", ++i);
    state.SetItemsProcessed(state.iterations());
}
// Waiting on the disk uses no CPU time, so the wall clock has to be the measure.
BENCHMARK(BM_StoreSet)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_StoreGroupOfTwo(benchmark::State& state) {
    BenchDir dir;
    auto store = open_store(state, dir);
    if (!store) return;
    // Coins goes to -1, -2 and so on while truck.2 stays 1. A group counts as one item, though it
    // holds two keys.
    std::vector<std::pair<std::string, int>> buy = {{"coins", 0}, {"truck.2", 1}};
    for (auto _ : state) {
        --buy[0].second;
        store->set_group(buy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGroupOfTwo)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: the store's pragmas and table, one prepared INSERT OR REPLACE per transaction.
// The rollback-journal variant shows why the store logs ahead instead.
void BM_RawSqliteCommit(benchmark::State& state, const char* journal_mode) {
    BenchDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmts[3] = {};
    auto fail = [&](const char* what) {
        std::string msg = std::string(what) + ": " + sqlite3_errmsg(db);
        state.SkipWithError(msg.c_str());
    };
    const std::string setup =
        std::string("PRAGMA journal_mode=") + journal_mode +
        "; PRAGMA synchronous=FULL; PRAGMA fullfsync=ON;"
        " CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
    const char* sql[3] = {"BEGIN", "INSERT OR REPLACE INTO ints(key, value) VALUES(?1, ?2)",
                          "COMMIT"};
    bool ok = !dir.path.empty() && sqlite3_open((dir.path / "raw.db").c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Preparing comes after the setup SQL because the INSERT compiles only once its table exists.
    for (int i = 0; ok && i < 3; ++i)
        ok = sqlite3_prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts[i], nullptr) ==
             SQLITE_OK;
    if (!ok) fail("setup");

    int value = 0;
    for (auto _ : state) {
        if (!ok) break;
        sqlite3_bind_text(stmts[1], 1, "coins", 5, SQLITE_STATIC);
        sqlite3_bind_int(stmts[1], 2, ++value);
        // Runs BEGIN, INSERT, COMMIT in order. After a failure the rest are not stepped, but each
        // is still reset.
        for (sqlite3_stmt* s : stmts) {
            ok = ok && sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
        }
        if (!ok) fail("commit");
    }
    state.SetItemsProcessed(state.iterations());
    // Statements go before the connection, since sqlite3_close refuses while any is open. Null
    // handles are harmless here, so a failed setup also ends this way.
    for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK_CAPTURE(BM_RawSqliteCommit, wal, "WAL")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RawSqliteCommit, delete, "DELETE")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
