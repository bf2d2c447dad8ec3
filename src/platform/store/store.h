#pragma once
// The persistent store: string keys to ints, for progress, purchases and settings.
// Reads come from memory; every write is on disk before it returns.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/store/store_lock.h"

struct sqlite3;
struct sqlite3_stmt;

namespace slog {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Another process holds the store file's lock: another game is running on it.
struct StoreBusy : StoreError {
    using StoreError::StoreError;
};

class Store {
  public:
    virtual ~Store() = default;
    virtual int get_int(std::string_view key) const = 0;  // absent reads 0
    virtual bool has_key(std::string_view key) const = 0;
    // Returns only once durable; throws StoreError on failure, leaving the value unchanged.
    virtual void set_int(std::string_view key, int value) = 0;
    // All land or none (a purchase writes two keys). A key given twice takes its last value.
    virtual void set_group(std::span<const std::pair<std::string, int>> sets) = 0;
    // Removes every key not in `keep`, all at once; durable when it returns, like a write.
    virtual void keep_only(std::span<const std::string_view> keep) = 0;
};

using StoreValues = std::map<std::string, int, std::less<>>;

// Keeps nothing across runs; for tests and headless tools.
class MemoryStore final : public Store {
  public:
    int get_int(std::string_view key) const override;
    bool has_key(std::string_view key) const override;
    void set_int(std::string_view key, int value) override;
    void set_group(std::span<const std::pair<std::string, int>> sets) override;
    void keep_only(std::span<const std::string_view> keep) override;

  private:
    StoreValues values_;
};

struct StoreOptions {
    // The SQLite VFS to open the file through (the default when null; tests inject faults).
    const char* vfs = nullptr;
    // The file's lock, when the caller holds it already (a relaunch keeps it); else taken.
    std::shared_ptr<StoreLock> lock;
    // How long a write waits for SQLite's own locks (a checkpoint, a reader such as a backup)
    // before it fails.
    int busy_timeout_ms = 1000;
};

class SqliteStore final : public Store {
  public:
    // Opens or creates the file (and its folder), holding its lock (see StoreLock) for as long
    // as the store lives. A file that is not a readable store (corrupt, not SQLite or a format
    // version we do not write, wrong schema, a value outside int) is renamed aside to
    // "<path>.corrupt" (then ".corrupt.1", ".corrupt.2"... never overwriting anything),
    // `on_error` gets one message naming both, and an empty store is created at `path`. Throws
    // StoreBusy when another process holds the lock, and StoreError, naming the path, if the
    // fresh start fails or the file cannot be opened for writing at all (locked, read-only, a
    // folder); such a file stays where it is.
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& path,
                                             std::function<void(const std::string&)> on_error,
                                             StoreOptions options = {});
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int get_int(std::string_view key) const override;
    bool has_key(std::string_view key) const override;
    void set_int(std::string_view key, int value) override;
    void set_group(std::span<const std::pair<std::string, int>> sets) override;
    void keep_only(std::span<const std::string_view> keep) override;

    const std::filesystem::path& path() const { return path_; }

    // Where the file system holds files in memory and copies them to lasting storage only when
    // asked (the browser's IndexedDB), `persist` is that copy: each write calls it after its
    // commit and returns only once it returned. When it throws, the write is undone in the file
    // and fails as any other failed write does; what lasting storage holds stays as it was.
    void set_persist(std::function<void()> persist);

  private:
    SqliteStore(std::filesystem::path path, sqlite3* db, StoreValues values,
                std::shared_ptr<StoreLock> lock);
    void prepare();
    template <class Sets>
    void commit(const Sets& sets);
    template <class Items>
    bool transact(const Items& items, std::string* error);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* end_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    StoreValues cache_;
    std::shared_ptr<StoreLock> lock_;  // released after the connection is closed
    std::function<void()> persist_;
};

}  // namespace slog
