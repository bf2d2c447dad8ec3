#pragma once
// Reads a store file as another program would: no lock, raw SQLite, nothing written. A test
// looks at the disk with it while its own store still holds the file. Opened for writing all
// the same: a read-only connection would leave the log files behind.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/store/store.h"

namespace slog::test {

inline StoreValues read_disk(const std::filesystem::path& p) {
    sqlite3* db = nullptr;
    StoreValues values;
    std::string error;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM ints", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                values[std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                   sqlite3_column_bytes(st, 0))] = sqlite3_column_int(st, 1);
        }
        if (sqlite3_finalize(st) != SQLITE_OK) error = sqlite3_errmsg(db);
    } else {
        error = db ? sqlite3_errmsg(db) : "out of memory";
    }
    sqlite3_close(db);
    if (!error.empty()) throw std::runtime_error(p.string() + ": " + error);
    return values;
}

}  // namespace slog::test
