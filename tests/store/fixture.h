#pragma once
// Shared by the store tests: a temp folder per test, file helpers and raw SQLite access.

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "store/read_disk.h"

namespace slog::test {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "slog-store-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A second connection to a store file, as another program would have.
class RawDb {
  public:
    explicit RawDb(const fs::path& p) {
        if (sqlite3_open(p.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(error());
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + error());
    }

    // The value the file holds under `key` now, if any.
    std::optional<int> value(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM ints WHERE key = ?1", -1, &st, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(error());
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::optional<int> v;
        if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return v;
    }

  private:
    std::string error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }
    sqlite3* db_ = nullptr;
};

// Keys that catch SQL built by concatenation, C-string truncation and case folding.
inline const std::vector<std::string>& awkward_keys() {
    static const std::vector<std::string> keys = {
        "coins",
        "Coins",
        "it's",
        "'); DROP TABLE ints; --",
        "ключ.грузовик",
        std::string("nul\0inside", 10),
        "",
    };
    return keys;
}

}  // namespace slog::test
