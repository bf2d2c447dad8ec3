#pragma once
// One game process per store file. Values are cached at open and written back whole, so two
// processes on one file would overwrite each other's progress; the lock keeps the second out.

#include <filesystem>
#include <memory>

namespace slog {

// An exclusive flock on "<store>.lock" beside the store. The lock file is never deleted, moved
// or set aside with the store: the kernel releases the lock when its process ends however it
// ends (kill -9 included), so nothing stale is left, and deleting the file could let two
// processes lock two different files of one name.
class StoreLock {
  public:
    // Throws StoreBusy (store.h) naming the store when another process holds the lock, and
    // StoreError when the lock file cannot be created or locked (a read-only folder).
    static std::shared_ptr<StoreLock> take(const std::filesystem::path& store);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    const std::filesystem::path& store() const { return store_; }
    static std::filesystem::path file_for(const std::filesystem::path& store);

  private:
    StoreLock(std::filesystem::path store, int fd) : store_(std::move(store)), fd_(fd) {}
    std::filesystem::path store_;
    int fd_ = -1;
};

}  // namespace slog
